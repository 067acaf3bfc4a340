// Every window message list of the program, held against the others: the
// build fails on a list's number outside its range or on a number one window
// could take as two messages (platform/ui/window_message_numbering.h). The
// lists are those the registry (PF_WINDOW_MESSAGE_LISTS) names, each found
// by its name, so the header of each is included here; a list the registry
// does not name does not compile anywhere.
#include "core/private_messages.h"
#include "net/network_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ip_address.h"
#include "platform/ui/list_view.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window_message_numbering.h"
#include "tools/mes_list_dialog.h"
#include "tools/scene_debug_dialog.h"
#include "tools/scene_list_dialog.h"
#include "tools/settings_page.h"

namespace {

PF_HOLD_EVERY_WINDOW_MESSAGE_LIST()

}  // namespace
