#include "task/task_base.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "task/task_numbers.h"

qnTaskBase::qnTaskBase(uint32_t frame_rate, int32_t id, const char* name)
    : id_(id),
      frame_rate_(frame_rate),
      // A rate of 0 would divide by zero; such a task simply has no sixtieths.
      sixtieths_per_frame_(frame_rate ? 60u / frame_rate : 0u) {
  if (name) {
    size_t n = strnlen(name, kNameSize - 1);
    std::memcpy(name_, name, n);
  }
}

qnTaskBase::~qnTaskBase() { DestroyTree(); }

int qnTaskBase::Update(int32_t frame_time, uint32_t frame_arg) { return UpdateChildren(frame_time, frame_arg); }

int qnTaskBase::Animate(int32_t frame_time) { return AnimateChildren(frame_time); }

intptr_t qnTaskBase::Send(int32_t sender, int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                          intptr_t* out) {
  qnTaskMessage msg{target, sender, type, p1, p2, p3};
  if (type != kTaskMsgCreate && routes_.count(target)) return Dispatch(&msg, out);
  return Route(&msg, out);
}

intptr_t qnTaskBase::SendToInputTask(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) {
  intptr_t input_id = -1;
  Send(id(), kRootId, kTaskMsgInputTaskId, 0, 0, 0, &input_id);
  if (input_id < 0) return 0;
  return Send(id(), static_cast<int32_t>(input_id), type, p1, p2, p3, out);
}

intptr_t qnTaskBase::Route(qnTaskMessage* msg, intptr_t* out) {
  if (!parent_) return 0;
  if (msg->type != kTaskMsgCreate && routes_.count(msg->target)) return Dispatch(msg, out);
  return parent_->Route(msg, out);
}

intptr_t qnTaskBase::Dispatch(qnTaskMessage* msg, intptr_t* out) {
  if (msg->type == kTaskMsgBroadcast || msg->type == kTaskMsgBroadcastType) {
    const qnTaskMessage* inner = TaskParamPtr<const qnTaskMessage>(msg->p2);
    if (!inner) return 0;
    intptr_t result = 0;
    if (msg->type == kTaskMsgBroadcast || task_type_ == msg->p1) {
      qnTaskMessage copy = *inner;
      copy.target = id_;
      copy.sender = msg->sender;
      copy.p3 = 0;
      result = Deliver(&copy, out);
    }
    ForEachChild([&](qnTaskBase* child) { result = child->Dispatch(msg, out); });
    return result;
  }

  // An add-child record teaches every task on its way the new id, after the
  // task below has seen it, and only when the route below now leads to the
  // new task: a parent that refused it must leave no entry behind that points
  // at a task it never took.
  const bool add_child = msg->type == kTaskMsgAddChild;
  const int32_t new_id = static_cast<int32_t>(msg->p1);
  auto learn = [&](qnTaskBase* child) {
    qnTaskBase* found = nullptr;
    if (child->FindTask(new_id, &found) && found && found == TaskParamPtr<qnTaskBase>(msg->p2))
      routes_.emplace(new_id, child);
  };

  if (msg->target == id_) {
    if (Deliver(msg, out) != 0 && msg->p3 != 0) {
      ForEachChild([&](qnTaskBase* child) {
        msg->target = child->id_;
        child->Dispatch(msg, out);
        if (add_child) learn(child);
      });
    }
    return 1;
  }

  auto it = routes_.find(msg->target);
  if (it == routes_.end() || !it->second) return 0;
  qnTaskBase* child = it->second;
  intptr_t result = child->Dispatch(msg, out);
  if (add_child) learn(child);
  return result;
}

intptr_t qnTaskBase::Deliver(qnTaskMessage* msg, intptr_t* out) {
  if (delete_flag_) return 0;
  intptr_t scratch = 0;
  if (!out) out = &scratch;
  if (HandleMessage(msg->sender, msg->type, msg->p1, msg->p2, msg->p3, out) != 0) return HandleBaseMessage(msg, out);
  return 0;
}

intptr_t qnTaskBase::HandleMessage(int32_t, qnTaskMessageType, intptr_t, intptr_t, intptr_t, intptr_t*) { return 1; }

intptr_t qnTaskBase::HandleBaseMessage(qnTaskMessage* msg, intptr_t* out) {
  intptr_t scratch = 0;
  if (!out) out = &scratch;
  switch (msg->type) {
    case kTaskMsgAddChild: {
      const int32_t child_id = static_cast<int32_t>(msg->p1);
      qnTaskBase* child = TaskParamPtr<qnTaskBase>(msg->p2);
      auto it = routes_.find(child_id);
      // A task that already has a parent is never taken by a second one: two
      // parents' maps would route to it, and only one of them would be
      // cleared when it goes.
      if ((it != routes_.end() && it->second) || !child || child->id_ != child_id || child->parent_ || child == this) {
        *out = 0;
        return 0;
      }
      routes_[child_id] = child;
      child->parent_ = this;
      return 0;
    }
    case kTaskMsgDelete: delete_flag_ = 1; return 0;
    case kTaskMsgQueryType: *out = task_type_; return 0;
    case kTaskMsgSaveSize: *out = SaveSize(msg); return 0;
    case kTaskMsgSaveWrite: *out = SaveWrite(msg); return 0;
    case kTaskMsgIgnored: return 0;
    case kTaskMsgQueryIndex: *out = index_; return 0;
    default: return 1;
  }
}

// Children marked for deletion write no record and add no size: they answer
// nothing, and the slot is zeroed before each query so that a silent child
// cannot leave a stale value behind.
intptr_t qnTaskBase::SaveSize(qnTaskMessage* msg) {
  uint64_t total = kSaveRecordSize + uint64_t{SaveDataSize()};
  ForEachChild([&](qnTaskBase* child) {
    if (child->marked_for_deletion()) return;
    qnTaskMessage query{child->id_, id_, kTaskMsgSaveSize, 0, 0, msg->p3};
    intptr_t size = 0;
    child->Dispatch(&query, &size);
    if (size > 0) total += static_cast<uint64_t>(size);
  });
  return static_cast<intptr_t>(std::min<uint64_t>(total, std::numeric_limits<intptr_t>::max()));
}

// p1 is the number of bytes available at p2. Nothing is written past it: a
// record that does not fit is not written at all (answer 0), and a child whose
// record is refused is not counted.
intptr_t qnTaskBase::SaveWrite(qnTaskMessage* msg) {
  uint8_t* dst = TaskParamPtr<uint8_t>(msg->p2);
  const uint64_t avail = msg->p1 > 0 ? static_cast<uint64_t>(msg->p1) : 0;
  const uint32_t extra = SaveDataSize();
  if (!dst || avail < kSaveRecordSize + uint64_t{extra}) return 0;

  // Zero-filled so that no stale memory reaches the file behind the texts.
  std::memset(dst, 0, kSaveRecordSize);
  std::memcpy(dst, tag_, strnlen(tag_, kTagSize));
  std::memcpy(dst + 16, name_, strnlen(name_, kNameSize - 1));
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dst[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(48, static_cast<uint32_t>(id_));
  put32(56, SaveDataWord());
  if (extra) WriteSaveData(dst + kSaveRecordSize);

  uint64_t written = kSaveRecordSize + uint64_t{extra};
  uint32_t count = 0;
  ForEachChild([&](qnTaskBase* child) {
    if (child->marked_for_deletion()) return;
    const uint64_t left = avail - written;
    qnTaskMessage write{child->id_, id_, kTaskMsgSaveWrite, static_cast<intptr_t>(left), TaskParam(dst + written),
                        msg->p3};
    intptr_t n = 0;
    child->Dispatch(&write, &n);
    if (n > 0 && static_cast<uint64_t>(n) <= left) {
      written += static_cast<uint64_t>(n);
      ++count;
    }
  });
  put32(52, count);
  return static_cast<intptr_t>(written);
}

int qnTaskBase::FindTask(int32_t id, qnTaskBase** out_task) const {
  const qnTaskBase* t = this;
  while (t->id_ != id) {
    auto it = t->routes_.find(id);
    if (it == t->routes_.end()) return 0;
    if (!it->second) {
      if (out_task) *out_task = nullptr;
      return 1;
    }
    t = it->second;
  }
  if (out_task) *out_task = const_cast<qnTaskBase*>(t);
  return 1;
}

void qnTaskBase::UnlinkFromAncestors(const qnTaskBase* task, bool erase) {
  const int32_t id = task->id_;
  for (qnTaskBase* t = this; t; t = t->parent_) {
    auto it = t->routes_.find(id);
    if (it == t->routes_.end()) break;
    if (erase) {
      t->EraseRoute(it);
    } else if (it->second) {
      it->second = nullptr;
      ++t->cleared_entries_;
    }
  }
}

void qnTaskBase::EraseRouteDown(int32_t id) {
  for (qnTaskBase* t = this; t;) {
    auto it = t->routes_.find(id);
    if (it == t->routes_.end()) break;
    qnTaskBase* next = it->second;
    t->EraseRoute(it);
    if (!next || next->id_ == id) break;
    t = next;
  }
}

void qnTaskBase::EraseClearedEntries() {
  for (auto it = routes_.begin(); it != routes_.end();) {
    qnTaskBase* found = nullptr;
    if (FindTask(it->first, &found) && !found)
      it = EraseRoute(it);
    else
      ++it;
  }
  cleared_entries_ = 0;
}

int qnTaskBase::UpdateChildren(int32_t frame_time, uint32_t frame_arg) {
  frame_time_ = frame_time;
  ForEachChild([&](qnTaskBase* child) { child->Update(frame_time_, frame_arg); });
  if (cleared_entries_) EraseClearedEntries();
  if (delete_flag_) {
    delete this;
    return 0;
  }
  return 1;
}

int qnTaskBase::AnimateChildren(int32_t frame_time) {
  frame_time_ = frame_time;
  if (delete_flag_) return 0;
  ForEachChild([&](qnTaskBase* child) { child->Animate(frame_time_); });
  return 1;
}

void qnTaskBase::DestroyTree() {
  if (tree_destroyed_) return;
  tree_destroyed_ = true;

  if (parent_) parent_->UnlinkFromAncestors(this, false);

  intptr_t ignored = 0;
  ForEachChild([&](qnTaskBase* child) {
    qnTaskMessage del{child->id_, id_, kTaskMsgDelete, 0, 0, 0};
    child->Dispatch(&del, &ignored);
  });
  qnTaskMessage self{id_, id_, kTaskMsgDelete, 0, 0, 0};
  Dispatch(&self, &ignored);

  // Each child's destruction clears its own and its descendants' entries
  // here, so the later entries that led to it are already null.
  for (auto& entry : routes_) {
    qnTaskBase* child = entry.second;
    if (child && child->parent_ == this) delete child;
    entry.second = nullptr;
  }
  routes_.clear();
  free_id_floor_ = 0;
  cleared_entries_ = 0;
}

qnTaskBase::RoutingMap::iterator qnTaskBase::EraseRoute(RoutingMap::iterator it) {
  free_id_floor_ = std::min(free_id_floor_, it->first);
  return routes_.erase(it);
}

int32_t qnTaskBase::LowestFreeId() const {
  // The map is in id order: from the floor on, the first id that is neither
  // an entry nor this task's own is the lowest free one.
  int32_t candidate = free_id_floor_;
  for (auto it = routes_.lower_bound(candidate);;) {
    if (candidate == id_) {
      ++candidate;
    } else if (it != routes_.end() && it->first < candidate) {
      ++it;
    } else if (it != routes_.end() && it->first == candidate) {
      ++candidate;
      ++it;
    } else {
      break;
    }
  }
  free_id_floor_ = candidate;
  return candidate;
}
