// The request that ends running script slices when the program is closing.
//
// A script slice runs until the script yields, under the engine lock; a
// script that loops without yielding would hold the lock for ever and the
// quit path, which needs it, would wait with it. The quit path raises this
// request before it takes the lock; the byte-code machine looks at it every
// few thousand instructions (never per instruction) and stops the script.
#pragma once

namespace qn {

void RequestScriptStop();
// Once nothing runs scripts any more (the game thread has ended).
void ClearScriptStopRequest();
bool IsScriptStopRequested();

}  // namespace qn
