// What the sound layer registers with the layers below it: the device the
// main window makes at start-up and the sound task's class.
#pragma once

class qnTaskFactory;

namespace qn {

void RegisterSoundLayer(qnTaskFactory& factory);

}  // namespace qn
