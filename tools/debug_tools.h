// The authors' debug tools as task types: the scene debug view (32), the
// scene list (33) and the message list (44).
#pragma once

class qnTaskFactory;

namespace qn {
void RegisterDebugToolTaskTypes(qnTaskFactory& factory);
}  // namespace qn
