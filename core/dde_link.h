// The process-wide link that publishes the engine's system and device
// information to other local programs: a topic, a service, and named items
// whose bytes come from providers. The engine always serves; the client side
// (connect and request to another process) exists for completeness.
//
// Requests from other programs are answered on the link's own thread. The
// item list is guarded, and an object that owns items removes them before it
// goes, so no request reaches a provider whose object is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Produces the bytes of an item: a shared buffer (the link releases it) and
// its length; 1 when it produced data.
using qnDdeProvider = int (*)(void* object, const char* item, void** data, uint32_t* length);

inline constexpr const char* kDdeService = "QNDDE_SERVER";
inline constexpr const char* kDdeTopic = "QNDDE_TOPIC";
inline constexpr int kDdeRoleServer = 1;
inline constexpr int kDdeRoleClient = 2;

// How the link reaches other processes.
class qnDdeTransport {
 public:
  virtual ~qnDdeTransport() = default;
  // Publishes the service; requests arrive through qnDdeLink::AnswerConnect
  // and AnswerRequest. False when publishing is not possible.
  virtual bool Publish(const std::string& service) = 0;
  // Opens a conversation with another process's service; false when none answers.
  virtual bool Open(const std::string& service, const std::string& topic) = 0;
  // Requests an item of the open conversation; false for no data.
  virtual bool Fetch(const std::string& item, std::string& data) = 0;
};

class qnDdeLink {
 public:
  // Registers itself as the process-wide link unless one exists. Without a
  // transport the link publishes over the local socket; when that cannot be
  // set up the link is ready but publishes nothing.
  explicit qnDdeLink(std::unique_ptr<qnDdeTransport> transport = nullptr);
  ~qnDdeLink();  // clears the process-wide pointer when it is this link
  qnDdeLink(const qnDdeLink&) = delete;
  qnDdeLink& operator=(const qnDdeLink&) = delete;

  static qnDdeLink* Instance();

  bool IsReady() const { return ready_; }
  // 0 when not ready or an item of that name exists; else appends it, 1.
  int AddItem(qnDdeProvider provider, void* object, const char* item);
  // Removes every item served by the object (before the object goes).
  void RemoveItemsOf(void* object);
  // 0 when not ready, already registered, or publishing fails; else 1.
  int RegisterServer();
  // 0 when not ready, when this process serves the service itself, or when
  // no other process answers; else 1.
  int Connect();
  // Copies the item of the open conversation when it fits `capacity`: 1, else 0.
  int Request(void* destination, const char* item, uint32_t capacity);

  // The server side, as the transport calls it.
  bool AnswerConnect(const std::string& service, const std::string& topic);
  bool AnswerRequest(const std::string& topic, const std::string& item, std::string& data);

 private:
  struct Item {
    std::string name;
    qnDdeProvider provider;
    void* object;
  };

  bool ready_ = false;
  std::recursive_mutex mutex_;
  std::vector<Item> items_;
  std::vector<std::string> services_;
  std::vector<std::string> conversations_;
  std::unique_ptr<qnDdeTransport> transport_;
};

// The transport over the local socket (platform/dde).
std::unique_ptr<qnDdeTransport> MakeSocketDdeTransport();
