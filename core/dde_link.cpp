/*
 * Serves named items to other local processes and fetches items from them through a replaceable
 * transport. An incoming request passes from the socket server's handlers through Instance to
 * AnswerConnect or AnswerRequest, and the latter calls the matching provider. In the other
 * direction, Connect must succeed before Request can return data. Both directions share one
 * recursive mutex that guards the items, services and conversations.
 */
#include "core/dde_link.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/shared_buffer.h"
#include "platform/dde/dde_socket.h"

namespace {

// Not an owner: the first link to swap itself in holds the place until its destructor clears it.
std::atomic<qnDdeLink*> g_link{nullptr};

class SocketTransport : public qnDdeTransport {
 public:
  bool Publish(const std::string& service) override {
    if (server_) return false;
    // The handlers look the link up on each call instead of capturing it, so they answer false
    // once the pointer is cleared.
    pf::DdeSocketServer::Handler handler;
    handler.connect = [](const std::string& s, const std::string& t) {
      qnDdeLink* link = qnDdeLink::Instance();
      return link && link->AnswerConnect(s, t);
    };
    handler.request = [](const std::string& t, const std::string& i, std::string& data) {
      qnDdeLink* link = qnDdeLink::Instance();
      return link && link->AnswerRequest(t, i, data);
    };
    server_ = pf::DdeSocketServer::Start(service, std::move(handler));
    return server_ != nullptr;
  }
  bool Open(const std::string& service, const std::string& topic) override {
    client_ = pf::DdeSocketClient::Connect(service, topic, 1000);
    return client_ != nullptr;
  }
  bool Fetch(const std::string& item, std::string& data) override { return client_ && client_->Request(item, data); }

 private:
  std::unique_ptr<pf::DdeSocketServer> server_;
  std::unique_ptr<pf::DdeSocketClient> client_;
};

}  // namespace

std::unique_ptr<qnDdeTransport> MakeSocketDdeTransport() { return std::make_unique<SocketTransport>(); }

qnDdeLink::qnDdeLink(std::unique_ptr<qnDdeTransport> transport) {
  qnDdeLink* expected = nullptr;
  if (!g_link.compare_exchange_strong(expected, this)) return;  // one link per process: this one stays idle
  transport_ = transport ? std::move(transport) : MakeSocketDdeTransport();
  ready_ = true;
}

qnDdeLink::~qnDdeLink() {
  qnDdeLink* self = this;
  g_link.compare_exchange_strong(self, nullptr);
  // The transport's serving thread ends here, before the items go.
  std::unique_ptr<qnDdeTransport> transport;
  {
    // The transport is moved out under the lock but destroyed after it: a handler waiting for the
    // mutex must still get it, see ready_ false and finish, or ending the serving thread would
    // deadlock.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ready_ = false;
    transport = std::move(transport_);
  }
  transport.reset();
}

qnDdeLink* qnDdeLink::Instance() { return g_link.load(); }

int qnDdeLink::AddItem(qnDdeProvider provider, void* object, const char* item) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ready_ || !item) return 0;
  for (const Item& e : items_)
    if (e.name == item) return 0;
  items_.push_back({item, provider, object});
  return 1;
}

// Waits while a provider runs on another thread, because AnswerRequest holds the mutex throughout
// that call.
void qnDdeLink::RemoveItemsOf(void* object) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  items_.erase(std::remove_if(items_.begin(), items_.end(), [object](const Item& e) { return e.object == object; }),
               items_.end());
}

int qnDdeLink::RegisterServer() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ready_ || std::find(services_.begin(), services_.end(), kDdeService) != services_.end()) return 0;
  // The service is recorded only after publishing succeeds, so a failed call can be repeated. A
  // connect arriving in between waits in AnswerConnect for the mutex.
  if (!transport_->Publish(kDdeService)) return 0;
  services_.push_back(kDdeService);
  return 1;
}

int qnDdeLink::Connect() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ready_ || std::find(services_.begin(), services_.end(), kDdeService) != services_.end()) return 0;
  if (!transport_->Open(kDdeService, kDdeTopic)) return 0;
  conversations_.push_back(kDdeService);
  return 1;
}

int qnDdeLink::Request(void* destination, const char* item, uint32_t capacity) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ready_ || !item || std::find(conversations_.begin(), conversations_.end(), kDdeService) == conversations_.end())
    return 0;
  std::string data;
  // An item that is too large is refused whole, not cut: 20 bytes for a capacity of 16 return 0
  // and leave the destination untouched.
  if (!transport_->Fetch(item, data) || data.size() > capacity || (!destination && !data.empty())) return 0;
  if (!data.empty()) std::memcpy(destination, data.data(), data.size());
  return 1;
}

bool qnDdeLink::AnswerConnect(const std::string& service, const std::string& topic) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return ready_ && topic == kDdeTopic && std::find(services_.begin(), services_.end(), service) != services_.end();
}

bool qnDdeLink::AnswerRequest(const std::string& topic, const std::string& item, std::string& data) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  data.clear();
  if (!ready_ || topic != kDdeTopic || item.size() > 255) return false;
  for (const Item& e : items_) {
    if (e.name != item) continue;
    // AddItem accepts a null provider; such an item holds its name but yields no data.
    if (!e.provider) return false;
    void* buffer = nullptr;
    uint32_t length = 0;
    // A provider may report failure and still have set a buffer, so that path releases it too.
    if (e.provider(e.object, e.name.c_str(), &buffer, &length) != 1 || !buffer || length == 0) {
      if (buffer) qn::ReleaseSharedBuffer(buffer);
      return false;
    }
    data.assign(static_cast<const char*>(buffer), length);
    qn::ReleaseSharedBuffer(buffer);
    return true;
  }
  return false;
}
