// qnTaskNetwork (task type 14): the task through which scripts use the
// network. It owns one peer session, turns messages 186-208
// (task/network_messages.h) into session calls, keeps what arrives on the
// peer's thread in an event list until a script polls it, pumps the
// session's queues once a frame and sends the chat line the chat dialog
// left. It takes messages even after a delete request.
//
// Locks: the event lock guards the event list (the session calls in with
// its own lock held for packets); the chat lock guards the pending chat
// line. A poll asks the session whether its queues are empty before it
// takes the event lock, so the two locks are never taken in both orders.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/network_dialogs.h"
#include "net/peer_session.h"
#include "task/network_messages.h"
#include "task/task_base.h"
#include "task/task_host.h"

namespace qn {

class qnTaskNetwork : public qnTaskBase {
 public:
  // Bounds on what waits for the script: packets beyond them are left
  // unacknowledged, so their senders send them again later. Session events
  // are kept beside them up to a bound of their own, far beyond what a game
  // that polls leaves waiting: only a peer that joins and leaves without
  // end against a game that never polls reaches it, and what comes beyond
  // it is dropped with a line on stderr, so memory stays bounded.
  static constexpr size_t kMaxEvents = 4096;
  static constexpr size_t kMaxEventBytes = 16u << 20;
  static constexpr size_t kMaxSessionEvents = 65536;
  static constexpr size_t kChatTextSize = NetworkDialogs::kChatTextSize;

  qnTaskNetwork(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window,
                qnPeerSession::Environment environment = qnPeerSession::DefaultEnvironment());
  ~qnTaskNetwork() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t Deliver(qnTaskMessage* msg, intptr_t* out) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  qnPeerSession& session() { return session_; }
  bool session_flag() const { return session_flag_; }
  int32_t stored_value() const { return stored_value_; }
  size_t event_count();
  NetworkDialogs& dialogs() { return dialogs_; }

  // The session's callback (on the peer's thread for packets): false when
  // the list is full and a packet must come again later.
  bool OnSessionEvent(uint32_t value, uint32_t code, const uint8_t* data, uint32_t size);

 private:
  struct Event {
    uint32_t value = 0;
    uint32_t code = 0;
    std::vector<uint8_t> data;
  };

  int Poll(qnNetEventRecord* record);
  void Drop();
  void SendPendingChat();

  qnPeerSession session_;
  std::mutex event_lock_;
  std::deque<Event> events_;
  size_t event_bytes_ = 0;
  size_t session_events_ = 0;            // of events_, those with value 0
  bool session_events_dropped_ = false;  // said once until there is room again
  int32_t stored_value_ = -1;
  bool session_flag_ = false;
  NetworkDialogs dialogs_;
};

}  // namespace qn

class qnTaskFactory;

namespace qn {

void RegisterNetworkTaskType(qnTaskFactory& factory);

}  // namespace qn
