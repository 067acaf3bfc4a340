/*
 * Keeps an ordered list of object and callback pairs for each window and passes messages through
 * it. The static functions forward to one global instance and answer 0, or do nothing, while none
 * exists, so CreateInstance has to come before the first AddHook. Run copies a window's list under
 * the mutex, then Call marks each pair as running, calls it unlocked and takes the mark off.
 * Remove waits on those marks.
 */
#include "core/hook_registry.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/window.h"

namespace {

std::atomic<qnHookRegistry*> g_registry{nullptr};
std::mutex g_instance_mutex;

}  // namespace

qnHookRegistry* qnHookRegistry::Instance() { return g_registry.load(); }

qnHookRegistry* qnHookRegistry::CreateInstance() {
  std::lock_guard<std::mutex> lock(g_instance_mutex);
  if (!g_registry.load()) g_registry.store(new qnHookRegistry);
  return g_registry.load();
}

void qnHookRegistry::DestroyInstance() {
  std::lock_guard<std::mutex> lock(g_instance_mutex);
  // The global pointer is already null when the delete starts, so a static call that loads it from
  // then on finds no registry.
  delete g_registry.exchange(nullptr);
}

int qnHookRegistry::AddHook(pf::HWND hwnd, void* object, qnHookCallback callback) {
  qnHookRegistry* registry = Instance();
  return registry ? registry->Add(hwnd, object, callback) : 0;
}

int qnHookRegistry::RemoveHook(pf::HWND hwnd, void* object, qnHookCallback callback) {
  qnHookRegistry* registry = Instance();
  return registry ? registry->Remove(hwnd, object, callback) : 0;
}

pf::LRESULT qnHookRegistry::Dispatch(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  qnHookRegistry* registry = Instance();
  return registry ? registry->Run(hwnd, message, wParam, lParam) : 0;
}

void qnHookRegistry::Disable() {
  if (qnHookRegistry* registry = Instance()) registry->SetDisabled();
}

bool qnHookRegistry::IsDisabled() {
  qnHookRegistry* registry = Instance();
  return registry && registry->disabled();
}

int qnHookRegistry::Add(pf::HWND hwnd, void* object, qnHookCallback callback) {
  if (!callback || !pf::IsWindow(hwnd)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // The pair is shared because a snapshot in Run can outlive its place in this list. Adding the
  // same pair twice gives two entries, and one Remove takes out only the first.
  entries_[hwnd].push_back(std::make_shared<Pair>(Pair{.object = object, .callback = callback}));
  return 1;
}

int qnHookRegistry::Remove(pf::HWND hwnd, void* object, qnHookCallback callback) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto entry = entries_.find(hwnd);
  if (entry == entries_.end()) return 0;
  auto& pairs = entry->second;
  auto it = std::find_if(pairs.begin(), pairs.end(), [&](const std::shared_ptr<Pair>& p) {
    return p->object == object && p->callback == callback;
  });
  if (it == pairs.end()) return 0;
  // A dispatch holding a snapshot sees the mark and skips the pair.
  std::shared_ptr<Pair> pair = *it;
  pair->removed = true;
  pairs.erase(it);
  // Erasing the entry ends the life of pairs as well; only the local shared pointer keeps the
  // record for the wait below.
  if (pairs.empty()) entries_.erase(entry);
  // Calls on other threads finish before the caller frees what they use;
  // this thread's own calls (a callback removing itself) are further up its
  // stack and cannot be waited for.
  const std::thread::id self = std::this_thread::get_id();
  // The wait releases the mutex, which an ending call needs to take its mark off. With marks {A,
  // B} and the remover on A, it waits until B is gone; {A, A} or no marks passes at once.
  call_ended_.wait(lock, [&] {
    return std::all_of(pair->running.begin(), pair->running.end(), [&](std::thread::id t) { return t == self; });
  });
  return 1;
}

bool qnHookRegistry::Call(Pair& pair, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam,
                          pf::LRESULT* result) {
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removed meanwhile (by an earlier callback or another thread), or the
    // quit sequence disabled the registry from inside a callback.
    if (pair.removed || disabled_) return false;
    pair.running.push_back(self);
  }
  // The mark is taken off however the callback leaves, or a remover would
  // wait for good.
  struct EndOfCall {
    qnHookRegistry* registry;
    Pair& pair;
    std::thread::id self;
    ~EndOfCall() {
      {
        std::lock_guard<std::mutex> lock(registry->mutex_);
        // Takes off one mark only: a callback nested in itself has two on this thread, and the
        // outer call still runs when the inner one ends.
        pair.running.erase(std::find(pair.running.begin(), pair.running.end(), self));
      }
      registry->call_ended_.notify_all();
    }
  } end_of_call{this, pair, self};
  *result = pair.callback(pair.object, hwnd, message, wParam, lParam);
  return true;
}

pf::LRESULT qnHookRegistry::Run(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  std::vector<std::shared_ptr<Pair>> snapshot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (disabled_) return 0;
    auto entry = entries_.find(hwnd);
    if (entry == entries_.end()) return 0;
    snapshot = entry->second;
  }
  for (const auto& pair : snapshot) {
    pf::LRESULT result = 0;
    // A skipped pair counts like a result of 0, and the walk goes on.
    if (Call(*pair, hwnd, message, wParam, lParam, &result) && result != 0) return result;
  }
  return 0;
}

size_t qnHookRegistry::CountFor(pf::HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = entries_.find(hwnd);
  return entry == entries_.end() ? 0 : entry->second.size();
}
