// The engine's first script: at the start-up stage that lets frames run, the
// engine core creates "START SCRIPT" with the configured start script through
// this function.
#pragma once

#include <cstdint>

class qnTaskManager;

namespace qn {

// Gives the root the game's variable block, creates "START SCRIPT" (type 12)
// under it, asks it to load `start_script` (resolved in the "qns" category;
// the first slice runs on the task's first update) and hands it the block.
// The new task's id, or -1 when no task was made.
int32_t CreateStartScript(qnTaskManager* manager, const char* start_script, void* variable_block,
                          uint32_t variable_block_size);

}  // namespace qn
