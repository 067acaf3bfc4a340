// The engine's one thread wrapper: a thread with its identifier, the function
// it runs with a user value, and numbered locks and events through which the
// owner and the thread talk.
//
// Life of a worker: the owner creates the record, adds its lock and events,
// fills in the function and user value and starts the thread (Start, or
// pf::Thread::Start(&qnWorkerThread::ThreadEntry, worker)). To stop it the owner
// sets a stop flag of its own, signals the event the thread waits on, Joins,
// Destroys, and deletes the record. The tables are filled before the thread
// starts and are not changed while it runs, so lookups in them take no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

struct qnWorkerThread {
  using Function = void (*)(qnWorkerThread* worker, void* user);

  pf::Thread handle;
  uint32_t id = 0;
  std::unique_ptr<std::map<uint32_t, std::unique_ptr<pf::CriticalSection>>> locks;  // on the first AddLock
  std::unique_ptr<std::map<uint32_t, std::unique_ptr<pf::Event>>> events;           // on the first AddEvent
  Function function = nullptr;
  void* user = nullptr;

  // Creates lock 0 (a worker has at most one lock). 0 when it exists already, else 1.
  int AddLock();
  // Enter or leave the lock of that number; nothing when there is none (lock 1
  // is such a no-op). Locks are recursive.
  void Lock(uint32_t number);
  void Unlock(uint32_t number);
  // Enters the lock when no other thread holds it; false when one does (or
  // there is no such lock).
  bool TryLock(uint32_t number);

  // Files a new event, initially clear, manual-reset when manual_reset is
  // non-zero. 0 when that number exists already, else 1.
  int AddEvent(uint32_t number, int manual_reset);
  // Waits without time limit: 1 when the event was signalled (an auto-reset
  // event is consumed), 0 when there is no such event.
  int WaitEvent(uint32_t number);
  void SetEvent(uint32_t number);    // nothing when absent
  void ResetEvent(uint32_t number);  // nothing when absent
  // The event itself, for waits on several objects; null when absent.
  pf::Event* FindEvent(uint32_t number) const;

  // Starts the thread at ThreadEntry; stores the handle and identifier. 0 when
  // the system refuses a thread, else 1.
  int Start();
  // Sleeps 1 ms, then reads the thread's exit code, until it is no longer
  // kStillActive (259); returns that code. No time limit.
  uint32_t Join();
  // The start routine: calls function(worker, user) when set; the thread then ends with exit code 0.
  static uint32_t ThreadEntry(void* worker);
  // Deletes the locks and their table, closes the events and their table and
  // the thread handle (a thread still running runs on). The record stays with the owner.
  void Destroy();
};
