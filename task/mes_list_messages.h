// The messages of the message list (task type 44). Its show request (344)
// and the jump it asks of its parent (347) are in task/task_numbers.h.
#pragma once

#include <cstdint>
#include <memory>

class qnSceneData;

enum qnMesListMessage : int32_t {
  kMesListMsgOpen = 343,     // starts the dialog's thread; returns once the dialog exists
  kMesListMsgRebuild = 345,  // the list is read again from the scene data
  // p2 -> qnMesListSceneSource, or 0 for no scene data. The task keeps its
  // own copy of the reference, so the scene data outlives a reader the script
  // deletes while the list still shows it.
  kMesListMsgSceneData = 346,
};

struct qnMesListSceneSource {
  std::shared_ptr<const qnSceneData> scene;
};
