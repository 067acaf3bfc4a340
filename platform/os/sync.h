// Synchronisation objects in place of the original platform's critical
// sections, events and waits.
//
// Every waitable object shares one process-wide dispatcher lock, as the
// original kernel's dispatcher did: a wait on several objects then sees their
// states at one instant, and a signal is handed straight to a waiting thread
// (an auto-reset event that is set while a thread waits on it wakes that thread
// and stays clear, so two sets with two waiters wake both).
//
// Anything that can be waited on derives from Waitable. The user-interface
// layer adds a thread's message queue as one more Waitable to build its
// "wait for objects or a message" on WaitForMany.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace pf {

// Time-out value that never expires.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// Wait results, with the original numbers: kWaitObject0 + i names object i.
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
// Most objects one wait accepts (the original's limit was 64).
inline constexpr size_t kMaxWaitObjects = 4096;

// A critical section: a recursive mutex. The owning thread may enter it again;
// it is free once every Enter has been matched by a Leave. Also usable with
// std::lock_guard and std::unique_lock.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

namespace detail {
struct WaitBlock;
}

// Something a thread can wait on. A derived class keeps its signal state in
// fields guarded by the dispatcher lock (take it with LockDispatcher()) and:
//   - answers IsSignalledLocked() from that state;
//   - in AcquireLocked(), takes what a satisfied wait consumes (an auto-reset
//     event clears itself, a manual-reset one does nothing);
//   - after its state becomes signalled, calls WakeWaitersLocked() while still
//     holding the lock, which hands the signal to the threads waiting on it.
// An object must outlive every wait on it.
class Waitable {
 public:
  Waitable() = default;
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  virtual ~Waitable() = default;

  // Current state, for tests and diagnostics (takes the dispatcher lock).
  bool IsSignalled() const;
  // Threads now asleep in a wait on this object (for tests and diagnostics).
  size_t WaiterCount() const;

  static std::unique_lock<std::mutex> LockDispatcher();

 protected:
  virtual bool IsSignalledLocked() const = 0;
  virtual void AcquireLocked() = 0;
  void WakeWaitersLocked();

 private:
  friend uint32_t WaitForMany(std::span<Waitable* const> objects, bool wait_all, uint32_t timeout_ms);
  std::vector<detail::WaitBlock*> waiters_;  // in arrival order
};

// An event, manual- or auto-reset. Set signals it; a manual-reset event stays
// signalled until Reset and releases every waiter; an auto-reset event releases
// one waiter (or the next wait) and clears itself. There is no pulse.
class Event : public Waitable {
 public:
  explicit Event(bool manual_reset, bool initially_set = false);

  void Set();
  void Reset();
  bool manual_reset() const { return manual_reset_; }

 protected:
  bool IsSignalledLocked() const override { return signalled_; }
  void AcquireLocked() override;

 private:
  const bool manual_reset_;
  bool signalled_;
};

// Waits until the object is signalled (consuming it when it is an auto-reset
// object) or the time-out passes. kWaitObject0, kWaitTimeout.
uint32_t WaitForOne(Waitable& object, uint32_t timeout_ms);

// Waits on 1..kMaxWaitObjects objects.
// - wait_all false: returns kWaitObject0 + i for the lowest index i whose
//   object is signalled, consuming only that one. The same object may appear
//   more than once.
// - wait_all true: returns kWaitObject0 once every object is signalled at the
//   same instant, consuming all of them together; none is consumed before.
//   An object listed twice fails, as on the original platform.
// kWaitTimeout when the time-out passes first (a time-out of 0 only tests);
// kWaitFailed for an empty or too long list, a null entry or a duplicate in a
// wait-all.
uint32_t WaitForMany(std::span<Waitable* const> objects, bool wait_all, uint32_t timeout_ms);

}  // namespace pf
