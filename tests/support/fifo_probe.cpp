#include "tests/support/fifo_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvrtest {

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

bool RunWithoutAPeer(const std::vector<std::string>& fifos, const std::function<void()>& body) {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread worker([&] {
    body();
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  // Far beyond what opening and refusing a few files takes: only a wait for a
  // peer runs into it.
  bool alone = changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
  while (!done) {
    lock.unlock();
    for (const std::string& fifo : fifos) {
      // Opening either end without blocking lets a blocked opposite open
      // through; closing again gives it an end of file or a broken pipe.
      for (int flags : {O_RDONLY, O_WRONLY}) {
        const int fd = open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
      }
    }
    lock.lock();
    changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
  }
  lock.unlock();
  worker.join();
  return alone;
}

}  // namespace qvrtest
