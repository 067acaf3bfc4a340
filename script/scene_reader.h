// qnSceneReader: a scene file and a name list that a script keeps besides
// its script task's own, by a handle. The scene history and the save-data
// natives take the reader by its handle too; each keeps a reference, so a
// reader deleted by the script stays alive while one of them still uses it.
#pragma once

#include <cstdint>
#include <memory>

#include "script/name_list.h"
#include "script/scene_data.h"

struct qnSceneReader {
  qnSceneData scene;
  qnNameList names;
};

namespace qn {

// The reader of a live handle, or null for 0, a stale id or another kind.
std::shared_ptr<qnSceneReader> FindSceneReader(uint32_t id);

// Loads the scene file a script names (resolved in the "scene" category)
// into the scene data: qnSceneData::Load's result, 0 when the name does not
// resolve.
int LoadSceneFile(qnSceneData* scene, const char* name);

}  // namespace qn
