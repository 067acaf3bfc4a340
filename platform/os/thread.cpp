#include "platform/os/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <type_traits>
#include <utility>

namespace pf {

static_assert(std::is_same_v<pthread_t, unsigned long>, "pthread_t is kept as unsigned long");

// Not cached: a cached value would be wrong in a forked child.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

// What the new thread receives: its routine and the shared control block.
struct Thread::Launch {
  std::function<uint32_t()> body;
  std::shared_ptr<Control> control;

  static void* Run(void* raw) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(raw));
    std::shared_ptr<Control> control = launch->control;
    control->id.store(CurrentThreadId());
    control->id.notify_all();
    uint32_t code = launch->body();
    launch.reset();  // the routine's captures go before the thread counts as ended
    control->exit_code.store(code);
    control->ended.Set();
    return nullptr;
  }
};

Thread::Thread(Thread&& other) noexcept
    : control_(std::move(other.control_)), native_(other.native_), joinable_(other.joinable_) {
  other.joinable_ = false;
  other.native_ = 0;
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Close();
    control_ = std::move(other.control_);
    native_ = other.native_;
    joinable_ = other.joinable_;
    other.joinable_ = false;
    other.native_ = 0;
  }
  return *this;
}

Thread::~Thread() { Close(); }

Thread Thread::Start(Routine routine, void* argument) {
  return Start([routine, argument] { return routine(argument); });
}

Thread Thread::Start(std::function<uint32_t()> body) {
  Thread thread;
  auto control = std::make_shared<Control>();
  auto* launch = new Launch{std::move(body), control};
  pthread_t native{};
  if (pthread_create(&native, nullptr, &Launch::Run, launch) != 0) {
    delete launch;
    return thread;
  }
  // The creator learns the identifier before Start returns, as on the original platform.
  control->id.wait(0);
  thread.control_ = std::move(control);
  thread.native_ = native;
  thread.joinable_ = true;
  return thread;
}

uint32_t Thread::Join() {
  if (!control_) return 0;
  if (joinable_) {
    pthread_join(native_, nullptr);
    joinable_ = false;
  } else {
    WaitForOne(control_->ended, kInfinite);
  }
  return control_->exit_code.load();
}

void Thread::Close() {
  if (joinable_) pthread_detach(native_);
  joinable_ = false;
  native_ = 0;
  control_.reset();
}

}  // namespace pf
