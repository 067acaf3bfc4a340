#include "platform/os/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace pf {

namespace detail {

// One thread's wait, registered with every object it waits on while it sleeps.
// All fields are guarded by the dispatcher lock.
struct WaitBlock {
  std::condition_variable wake;
  std::span<Waitable* const> objects;
  bool wait_all = false;
  bool satisfied = false;
  uint32_t result = kWaitTimeout;
};

}  // namespace detail

namespace {

std::mutex& DispatcherMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::unique_lock<std::mutex> Waitable::LockDispatcher() { return std::unique_lock<std::mutex>(DispatcherMutex()); }

bool Waitable::IsSignalled() const {
  auto lock = LockDispatcher();
  return IsSignalledLocked();
}

size_t Waitable::WaiterCount() const {
  auto lock = LockDispatcher();
  return waiters_.size();
}

void Waitable::WakeWaitersLocked() {
  // Hand the signal to waits in arrival order for as long as this object stays
  // signalled: an auto-reset object goes to the first wait it can satisfy.
  for (detail::WaitBlock* block : waiters_) {
    if (!IsSignalledLocked()) return;
    if (block->satisfied) continue;
    if (block->wait_all) {
      bool all = std::all_of(block->objects.begin(), block->objects.end(),
                             [](Waitable* object) { return object->IsSignalledLocked(); });
      if (!all) continue;
      for (Waitable* object : block->objects) object->AcquireLocked();
      block->result = kWaitObject0;
    } else {
      // Every other object of this wait was clear when it went to sleep and
      // would have satisfied it on becoming signalled, so this object holds the
      // lowest signalled index: its first place in the list.
      auto at = std::find(block->objects.begin(), block->objects.end(), this);
      AcquireLocked();
      block->result = kWaitObject0 + static_cast<uint32_t>(at - block->objects.begin());
    }
    block->satisfied = true;
    block->wake.notify_one();
  }
}

Event::Event(bool manual_reset, bool initially_set) : manual_reset_(manual_reset), signalled_(initially_set) {}

void Event::Set() {
  auto lock = LockDispatcher();
  signalled_ = true;
  WakeWaitersLocked();
}

void Event::Reset() {
  auto lock = LockDispatcher();
  signalled_ = false;
}

void Event::AcquireLocked() {
  if (!manual_reset_) signalled_ = false;
}

uint32_t WaitForOne(Waitable& object, uint32_t timeout_ms) {
  Waitable* list[1] = {&object};
  return WaitForMany(list, false, timeout_ms);
}

uint32_t WaitForMany(std::span<Waitable* const> objects, bool wait_all, uint32_t timeout_ms) {
  if (objects.empty() || objects.size() > kMaxWaitObjects) return kWaitFailed;
  if (std::find(objects.begin(), objects.end(), nullptr) != objects.end()) return kWaitFailed;
  if (wait_all && objects.size() > 1) {
    std::vector<Waitable*> sorted(objects.begin(), objects.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return kWaitFailed;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);

  auto lock = Waitable::LockDispatcher();
  if (wait_all) {
    if (std::all_of(objects.begin(), objects.end(), [](Waitable* o) { return o->IsSignalledLocked(); })) {
      for (Waitable* object : objects) object->AcquireLocked();
      return kWaitObject0;
    }
  } else {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->IsSignalledLocked()) {
        objects[i]->AcquireLocked();
        return kWaitObject0 + static_cast<uint32_t>(i);
      }
    }
  }
  if (timeout_ms == 0) return kWaitTimeout;

  detail::WaitBlock block;
  block.objects = objects;
  block.wait_all = wait_all;
  for (Waitable* object : objects) {
    // An object listed twice (wait-any) is registered once.
    auto& list = object->waiters_;
    if (list.empty() || list.back() != &block) list.push_back(&block);
  }
  while (!block.satisfied) {
    if (timeout_ms == kInfinite) {
      block.wake.wait(lock);
    } else if (block.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      break;  // a signal handed over at the same moment still counts (checked below)
    }
  }
  for (Waitable* object : objects) {
    auto& list = object->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &block), list.end());
  }
  return block.satisfied ? block.result : kWaitTimeout;
}

}  // namespace pf
