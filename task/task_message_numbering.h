// The one numbering of task messages, held by the compiler: every number a
// list names names one message, and every list of the program is held.
//
// Each entry of a list defines qn::TaskMessageNumberNamed<N> for its number
// N (task/task_message_type.h), so two entries of one number are a
// redefinition wherever their lists meet in a translation unit, and the
// compiler's message names both. Every list meets every other in
// app/task_message_numbers.cpp: a list compiles only when the registry below
// names it, and that file includes the header of each list the registry
// names (QN_HOLD_EVERY_TASK_MESSAGE_LIST fails on one it cannot see).
// A class's range of numbers is no message and no list entry
// (task/task_message_range.h), so nothing is exempt.
#pragma once

#include <cstdint>

// X(list): every task message list of the program, with its header. A new
// list joins here, and its header joins app/task_message_numbers.cpp.
#define QN_TASK_MESSAGE_LISTS(X)                               \
  X(kTaskMessages)         /* task/task_numbers.h */           \
  X(kPlaneMessages)        /* task/plane_messages.h */         \
  X(kButtonMessages)       /* task/button_messages.h */        \
  X(kStringPlaneMessages)  /* task/string_plane_messages.h */  \
  X(kInputMessages)        /* task/input_messages.h */         \
  X(kScriptTaskMessages)   /* script/script_task_messages.h */ \
  X(kSoundMessages)        /* task/sound_messages.h */         \
  X(kNetworkMessages)      /* task/network_messages.h */       \
  X(kImageListMessages)    /* task/image_list_messages.h */    \
  X(kParticleMessages)     /* script/particle_messages.h */    \
  X(kSceneDebugMessages)   /* task/scene_debug_messages.h */   \
  X(kFeScriptMessages)     /* task/fe_script_messages.h */     \
  X(kScrollMessages)       /* task/scroll_messages.h */        \
  X(kSliderMessages)       /* task/slider_messages.h */        \
  X(kRenderMessages)       /* task/render_messages.h */        \
  X(kView3DMessages)       /* task/view3d_messages.h */        \
  X(kMesListMessages)      /* task/mes_list_messages.h */      \
  X(kStringPlane2Messages) /* task/string_plane2_messages.h */

namespace qn {

#define QN_TASK_MESSAGE_LIST_ENUMERATOR(list) list,
enum class TaskMessageList { QN_TASK_MESSAGE_LISTS(QN_TASK_MESSAGE_LIST_ENUMERATOR) };
#undef QN_TASK_MESSAGE_LIST_ENUMERATOR

// The number of no message (a message's default); no list may name it.
inline constexpr int32_t kNoTaskMessageNumber = -1;

// Defined by the list entry that names kNumber, and only there.
template <int32_t kNumber>
struct TaskMessageNumberNamed;
template <>
struct TaskMessageNumberNamed<kNoTaskMessageNumber> {};

// Defined by the list kList, and only there.
template <TaskMessageList kList>
struct TaskMessageListDefined;

}  // namespace qn

// In the translation unit that includes every list's header: fails, naming
// the list, on a list of the registry that is not defined above it.
#define QN_TASK_MESSAGE_LIST_HELD(list)                                            \
  static_assert(sizeof(qn::TaskMessageListDefined<qn::TaskMessageList::list>) > 0, \
                "every list the registry names is held: include its header here");
#define QN_HOLD_EVERY_TASK_MESSAGE_LIST() QN_TASK_MESSAGE_LISTS(QN_TASK_MESSAGE_LIST_HELD)
