#include "core/thread_keeper.h"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace qn {
namespace {

struct KeptThread {
  std::thread thread;
  ThreadEndRequest end_request;
};

std::mutex& KeeperMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: a process that ends without its shut-down (a test, a
// fatal error) must not find a running thread in a destructor at exit.
std::vector<KeptThread>& Kept() {
  static auto* kept = new std::vector<KeptThread>;
  return *kept;
}

// Takes the threads that have ended out of the list (under the lock).
std::vector<KeptThread> TakeEnded() {
  std::vector<KeptThread> ended;
  std::vector<KeptThread>& kept = Kept();
  for (size_t i = 0; i < kept.size();) {
    if (kept[i].end_request()) {
      ended.push_back(std::move(kept[i]));
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return ended;
}

}  // namespace

void KeepThreadUntilShutdown(std::thread thread, ThreadEndRequest end_request) {
  std::vector<KeptThread> ended;
  {
    std::lock_guard<std::mutex> lock(KeeperMutex());
    ended = TakeEnded();
    if (thread.joinable()) Kept().push_back({std::move(thread), std::move(end_request)});
  }
  for (KeptThread& k : ended) k.thread.join();
}

void JoinKeptThreads() {
  for (;;) {
    std::vector<KeptThread> ended;
    bool left = false;
    {
      std::lock_guard<std::mutex> lock(KeeperMutex());
      ended = TakeEnded();
      left = !Kept().empty();
    }
    for (KeptThread& k : ended) k.thread.join();
    if (!left) return;
    // The request is repeated: a thread may open its next dialog just after
    // the previous request closed one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

size_t KeptThreadCount() {
  std::lock_guard<std::mutex> lock(KeeperMutex());
  return Kept().size();
}

}  // namespace qn
