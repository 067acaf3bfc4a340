// Every task message list of the program meets the others here: each list's
// header is included, so a number two lists name is a redefinition in this
// translation unit at the latest, and the compiler names both entries
// (task/task_message_numbering.h). A list compiles only when the registry
// (QN_TASK_MESSAGE_LISTS) names it; the header of each list it names is
// included here, and the build fails naming a list whose header is not.
#include "script/particle_messages.h"
#include "script/script_task_messages.h"
#include "task/button_messages.h"
#include "task/fe_script_messages.h"
#include "task/image_list_messages.h"
#include "task/input_messages.h"
#include "task/mes_list_messages.h"
#include "task/network_messages.h"
#include "task/plane_messages.h"
#include "task/render_messages.h"
#include "task/scene_debug_messages.h"
#include "task/scroll_messages.h"
#include "task/slider_messages.h"
#include "task/sound_messages.h"
#include "task/string_plane2_messages.h"
#include "task/string_plane_messages.h"
#include "task/task_message_numbering.h"
#include "task/task_numbers.h"
#include "task/view3d_messages.h"

QN_HOLD_EVERY_TASK_MESSAGE_LIST()
