// The messages of the message list (task type 44). Its show request (344)
// and the jump it asks of its parent (347) are in task/task_numbers.h.
#pragma once

#include <cstdint>

#include <memory>
#include "task/task_message_type.h"

class qnSceneData;

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_MES_LIST_MESSAGES(X)                                                                  \
  X(kMesListMsgOpen, 343)       /* starts the dialog's thread; returns once the dialog exists */ \
  X(kMesListMsgRebuild, 345)    /* the list is read again from the scene data */                 \
  /* p2 -> qnMesListSceneSource, or 0 for no scene data. The task keeps its */                   \
  /* own copy of the reference, so the scene data outlives a reader the script */                \
  /* deletes while the list still shows it. */                                                   \
  X(kMesListMsgSceneData, 346)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kMesListMessages, QN_MES_LIST_MESSAGES)

struct qnMesListSceneSource {
  std::shared_ptr<const qnSceneData> scene;
};
