// Every task message list of the program, held against the others: the
// build fails when two messages share a number (a class's ...First/...Last
// bounds aside). A new task/<class>_messages.h list joins kAllLists here;
// tests/source/message_conversions_test.cpp fails on a list left out.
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

namespace {

constexpr qn::TaskMessageListView kAllLists[] = {
    qn::ViewOf(qn::kTaskMessages),        qn::ViewOf(qn::kPlaneMessages),      qn::ViewOf(qn::kButtonMessages),
    qn::ViewOf(qn::kStringPlaneMessages), qn::ViewOf(qn::kInputMessages),      qn::ViewOf(qn::kScriptTaskMessages),
    qn::ViewOf(qn::kSoundMessages),       qn::ViewOf(qn::kNetworkMessages),    qn::ViewOf(qn::kImageListMessages),
    qn::ViewOf(qn::kParticleMessages),    qn::ViewOf(qn::kSceneDebugMessages), qn::ViewOf(qn::kFeScriptMessages),
    qn::ViewOf(qn::kScrollMessages),      qn::ViewOf(qn::kSliderMessages),     qn::ViewOf(qn::kRenderMessages),
    qn::ViewOf(qn::kView3DMessages),      qn::ViewOf(qn::kMesListMessages),    qn::ViewOf(qn::kStringPlane2Messages),
};

static_assert(
    qn::TaskMessageNumberNamedOnce<qn::FirstNumberNamedTwice<qn::TotalEntries(kAllLists)>(kAllLists)>::kHolds);

}  // namespace
