// The base of every task: identity, tree links, routing, delivery, the common
// messages, the two per-frame passes and deletion at a safe point.
//
// Tasks never call each other's methods: they exchange numbered messages that
// the tree routes by id, hop by hop, through a routing map that every task
// keeps of its descendants (key = descendant id, value = the direct child
// through which it is reached; a null value marks a descendant destroyed but
// not yet erased). The tree has no lock: it lives on the game thread, and any
// other thread calls in only while holding the engine lock.
#pragma once

#include <cstdint>
#include <map>

#include "task/task_message.h"

class qnTaskBase {
 public:
  static constexpr int kNameSize = 32;  // 31 characters and a zero
  static constexpr int kTagSize = 16;
  static constexpr uint32_t kSaveRecordSize = 60;
  static constexpr int32_t kRootId = 0;  // the root task's id

  using RoutingMap = std::map<int32_t, qnTaskBase*>;

  // A name longer than 31 characters is cut to 31.
  qnTaskBase(uint32_t frame_rate, int32_t id, const char* name);
  // The deleting destructor (the first of the seven operations): `delete
  // task`. Runs DestroyTree. Classes whose handler must see the final delete request
  // (to unregister from the input task, for instance) call DestroyTree first in
  // their own destructor, while their handler is still reachable.
  virtual ~qnTaskBase();

  qnTaskBase(const qnTaskBase&) = delete;
  qnTaskBase& operator=(const qnTaskBase&) = delete;

  // The per-frame update pass: 0 when the task destroyed itself (the caller
  // must not touch it again), else 1. Classes do their work and call
  // UpdateChildren.
  virtual int Update(int32_t frame_time, uint32_t frame_arg);
  // The second pass: 0 when the task is marked for deletion, else 1.
  virtual int Animate(int32_t frame_time);
  // Builds a message and starts it on its way.
  virtual intptr_t Send(int32_t sender, int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                        intptr_t* out);
  // Sends a message to the tree's input task (asking the root for its id):
  // Send's answer, or 0 when the tree has no input task.
  intptr_t SendToInputTask(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out);
  // Passes a message up until a task knows the target.
  virtual intptr_t Route(qnTaskMessage* msg, intptr_t* out);
  // Class handler, then base handling; 0 when handled or ignored.
  virtual intptr_t Deliver(qnTaskMessage* msg, intptr_t* out);
  // The class's handler: 0 when handled, nonzero to leave it to the base.
  virtual intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                 intptr_t* out);

  // Starting at this task, follows the routing maps to the task with `id`.
  // 1 when the id is known (task null when its entry is cleared), 0 when not.
  int FindTask(int32_t id, qnTaskBase** out_task) const;
  // Delivers a message inside this task's subtree.
  intptr_t Dispatch(qnTaskMessage* msg, intptr_t* out);
  // Messages 2, 3, 12, 14, 15, 16 and 22; 1 for every other type.
  intptr_t HandleBaseMessage(qnTaskMessage* msg, intptr_t* out);
  // For `task`'s id, in this task's map and every ancestor's map that holds
  // it: erase the entry when `erase`, else clear it.
  void UnlinkFromAncestors(const qnTaskBase* task, bool erase);

  int UpdateChildren(int32_t frame_time, uint32_t frame_arg);
  int AnimateChildren(int32_t frame_time);
  // Clears this id upward, sends the final delete request to the children and
  // to this task, destroys the children and frees the map. Runs once: later
  // calls do nothing.
  void DestroyTree();

  // Calls fn(child) for each direct child in ascending id order. Children
  // created during the walk with a larger id are visited too; a child that is
  // destroyed during the walk leaves a cleared entry and is skipped.
  template <typename Fn>
  void ForEachChild(Fn&& fn) {
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
      qnTaskBase* child = it->second;
      if (child && child->id_ == it->first && child->parent_ == this) fn(child);
    }
  }

  int32_t id() const { return id_; }
  qnTaskBase* parent() const { return parent_; }
  const char* name() const { return name_; }
  const char* tag() const { return tag_; }
  int32_t task_type() const { return task_type_; }
  void set_task_type(int32_t type) { task_type_ = type; }
  int32_t frame_time() const { return frame_time_; }
  void set_frame_time(int32_t t) { frame_time_ = t; }
  uint32_t frame_rate() const { return frame_rate_; }
  uint32_t sixtieths_per_frame() const { return sixtieths_per_frame_; }
  int32_t index() const { return index_; }
  void set_index(int32_t index) { index_ = index; }
  bool marked_for_deletion() const { return delete_flag_ != 0; }
  const RoutingMap& routes() const { return routes_; }
  // The lowest id that neither this task nor an entry of its map (live or
  // cleared) uses: for the root, the lowest id free in the whole tree.
  int32_t LowestFreeId() const;

 protected:
  // Class data written behind this task's save record (message 14 answers
  // 60 + this + the children's sizes; message 15 writes the record, this data
  // and the children's records). A class that answers 14 and 15 in its own
  // handler instead must keep the same contract: 15 carries in p1 the bytes
  // available at p2, writes nothing past them (nothing at all when its record
  // does not fit) and answers the bytes written, which equal its answer to 14.
  //
  // Class data written behind this task's save record. The record's extra
  // word holds SaveDataWord(), which is the byte count unless a class stores
  // something else there; WriteSaveData writes exactly SaveDataSize() bytes.
  virtual uint32_t SaveDataSize() const { return 0; }
  virtual uint32_t SaveDataWord() const { return SaveDataSize(); }
  virtual void WriteSaveData(uint8_t* /*dst*/) const {}

  // Removes the routes to `id` from this task down to where they end (used
  // to undo a create request whose parent did not take the child).
  void EraseRouteDown(int32_t id);

 private:
  intptr_t SaveSize(qnTaskMessage* msg);
  intptr_t SaveWrite(qnTaskMessage* msg);
  void EraseClearedEntries();
  // Erases one entry of the map; its id may be free again.
  RoutingMap::iterator EraseRoute(RoutingMap::iterator it);

  int32_t id_;
  RoutingMap routes_;
  // Every id below it is this task's own or in its map, so the search for a
  // free id starts there: a tree that grows to n tasks hands out each id in
  // logarithmic rather than linear time. An erased entry lowers it.
  mutable int32_t free_id_floor_ = 0;
  qnTaskBase* parent_ = nullptr;
  char name_[kNameSize] = {};
  char tag_[kTagSize] = {};
  int32_t task_type_ = 0;
  int32_t frame_time_ = 0;
  uint32_t frame_rate_;
  uint32_t sixtieths_per_frame_;
  int32_t index_ = -1;
  int32_t delete_flag_ = 0;
  // Entries cleared in this map since its last erase step; the erase step
  // runs only when there are any.
  uint32_t cleared_entries_ = 0;
  bool tree_destroyed_ = false;
};
