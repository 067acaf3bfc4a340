/*
 * Carries script messages to the peer session and hands back what the session reports. Requests
 * run straight from HandleMessage, while arrivals come through OnSessionEvent into a queue whose
 * head Poll shows and Drop removes, so a script polls, uses the record and then drops it. In that
 * queue value 0 marks an event of the session itself; any other value is the player who sent the
 * packet. Update keeps the session's outgoing queues moving.
 */
#include "net/network_task.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/net_packet.h"
#include "platform/os/console_note.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

pf::HWND WindowOf(qnWindowHandle window) { return static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window)); }

// The label a session event is reported under; 0 for packets (and the host
// found by an enumeration), which keep their type.
int32_t LabelOf(uint32_t code) {
  switch (code) {
    case kNetEventConnected: return kNetLabelConnected;
    case kNetEventConnectFailed: return kNetLabelConnectFailed;
    case kNetEventJoinRequest: return kNetLabelJoinRequest;
    case kNetEventOwnPlayerCreated: return kNetLabelOwnPlayerCreated;
    case kNetEventPlayerJoined: return kNetLabelPlayerJoined;
    case kNetEventOwnPlayerDestroyed: return kNetLabelOwnPlayerDestroyed;
    case kNetEventPlayerLeft: return kNetLabelPlayerLeft;
    case kNetEventHostMigrated: return kNetLabelHostMigrated;
    case kNetPacketChat: return kNetLabelChat;
    default: return 0;
  }
}

}  // namespace

qnTaskNetwork::qnTaskNetwork(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window,
                             qnPeerSession::Environment environment)
    : qnTaskBase(frame_rate, id, name), session_(std::move(environment)), dialogs_(WindowOf(window)) {
  set_task_type(kTaskTypeNetwork);
  // The callback holds this object's address and uses the event list and its lock. It is set in
  // the body, when those members already exist.
  session_.SetOwner([this](uint32_t value, uint32_t code, const uint8_t* data, uint32_t size) {
    return OnSessionEvent(value, code, data, size);
  });
}

qnTaskNetwork::~qnTaskNetwork() {
  // The dialogs' threads touch the chat line and the address: they end
  // first. Then the session, whose thread calls into the event list.
  dialogs_.Shutdown();
  // session_ is the first member declared and so the last destroyed, after the event list. Closing
  // it here ends the calls into that list while it still exists.
  session_.Close();
  DestroyTree();
}

bool qnTaskNetwork::OnSessionEvent(uint32_t value, uint32_t code, const uint8_t* data, uint32_t size) {
  Event event;
  event.value = value;
  event.code = code;
  if (code == kNetPacketChat && value != 0) {
    // A chat line is text: at most 127 bytes and a NUL, whatever came.
    const size_t n = data ? strnlen(reinterpret_cast<const char*>(data), std::min<size_t>(size, kChatTextSize - 1)) : 0;
    // With n capped at 127, a 128-byte text without a NUL is stored as 127 bytes plus the added
    // NUL, and a null or empty one as a single NUL, so a polled chat line is always a terminated
    // string.
    event.data.assign(data, data + n);
    event.data.push_back(0);
  } else if (data && size) {
    event.data.assign(data, data + size);
  }
  std::lock_guard<std::mutex> lock(event_lock_);
  // Both limits refuse packets alone. The count includes waiting session events, so 4096 of those
  // also hold packets back. False makes the session withhold its acknowledgement, and the sender's
  // repeat gets another chance once Drop has made room.
  if (value != 0 && (events_.size() >= kMaxEvents || event_bytes_ + event.data.size() > kMaxEventBytes)) return false;
  if (value == 0) {
    if (session_events_ >= kMaxSessionEvents) {
      if (!session_events_dropped_)
        pf::ConsoleNote("network: the game has not read %zu session events; later ones are dropped", session_events_);
      session_events_dropped_ = true;
      // A dropped session event still answers true: nobody would send it again, as a peer does
      // with a packet.
      return true;
    }
    ++session_events_;
  }
  event_bytes_ += event.data.size();
  events_.push_back(std::move(event));
  return true;
}

size_t qnTaskNetwork::event_count() {
  std::lock_guard<std::mutex> lock(event_lock_);
  return events_.size();
}

// Shows the oldest event without removing it, so polling again gives the same one until Drop. The
// data pointer leads into the queued event itself: it stays good while new events are appended,
// and ends with Drop. Returns 0 when nothing may be shown yet.
int qnTaskNetwork::Poll(qnNetEventRecord* record) {
  // Asked before the event lock is taken: the session holds its own lock
  // while it adds packets under the event lock.
  const bool queues_empty = session_.AllQueuesEmpty() != 0;
  std::lock_guard<std::mutex> lock(event_lock_);
  if (events_.empty()) return 0;
  const Event& event = events_.front();
  qnNetEventRecord out{static_cast<intptr_t>(event.value), static_cast<int32_t>(event.code), nullptr, 0, 0};
  const int32_t label = event.value == 0 || event.code == kNetPacketChat ? LabelOf(event.code) : 0;
  if (label == 0) {
    // Packets, and the host found, wait until nothing of ours is unacknowledged.
    if (!queues_empty) return 0;
  } else {
    out.label = label;
    out.word = 0;
  }
  switch (label) {
    case kNetLabelOwnPlayerCreated:
    case kNetLabelPlayerJoined:
    case kNetLabelOwnPlayerDestroyed:
    case kNetLabelPlayerLeft: {
      // The session passes the player id as four raw bytes in a byte vector, hence the copy; with
      // fewer bytes the id reads 0.
      uint32_t player = 0;
      if (event.data.size() >= 4) std::memcpy(&player, event.data.data(), 4);
      out.data_word = player;
      break;
    }
    case kNetLabelHostMigrated: session_flag_ = true; break;
    case kNetLabelChat:
      out.word = static_cast<intptr_t>(event.value);
      out.data = event.data.data();
      out.size = static_cast<uint32_t>(event.data.size());
      break;
    case 0:
      out.data = event.data.empty() ? nullptr : event.data.data();
      out.size = static_cast<uint32_t>(event.data.size());
      break;
    default: break;
  }
  // A null record still learns from the return value that an event is waiting.
  if (record) *record = out;
  return 1;
}

// Takes the head out of all three tallies, which must keep matching the queue or the limits in
// OnSessionEvent drift. Removing a session event also rearms the dropped-events note.
void qnTaskNetwork::Drop() {
  std::lock_guard<std::mutex> lock(event_lock_);
  if (events_.empty()) return;
  event_bytes_ -= events_.front().data.size();
  if (events_.front().value == 0) {
    --session_events_;
    session_events_dropped_ = false;
  }
  events_.pop_front();
}

// Sends the whole 128-byte buffer to all players; the receiving side cuts it at the first NUL.
void qnTaskNetwork::SendPendingChat() {
  char text[kChatTextSize];
  if (dialogs_.TakePendingChat(text)) session_.Send(0, kNetPacketChat, text, sizeof text);
}

// Send merely queues, and the pump runs before the chat line is taken, so that line leaves with a
// later frame's pump at the earliest. When UpdateChildren returns 0, neither step runs.
int qnTaskNetwork::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  session_.Pump();
  SendPendingChat();
  return 1;
}

intptr_t qnTaskNetwork::Deliver(qnTaskMessage* msg, intptr_t* out) {
  // Unlike other tasks, this one answers after a delete request too: a
  // script may still close the session or drop events.
  intptr_t scratch = 0;
  // HandleMessage writes through out without checking it, so a caller that wants no answer gets a
  // scratch variable.
  if (!out) out = &scratch;
  if (HandleMessage(msg->sender, msg->type, msg->p1, msg->p2, msg->p3, out) != 0) return HandleBaseMessage(msg, out);
  return 0;
}

// The return value says whether the message was handled (0) or belongs to the base task (1); the
// answer itself goes to *out. Cases without an answer leave *out as it was.
intptr_t qnTaskNetwork::HandleMessage(int32_t, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t,
                                      intptr_t* out) {
  switch (type) {
    case kNetMsgSetProvider: *out = session_.SetServiceProvider(static_cast<int32_t>(p2)); return 0;
    case kNetMsgSetHostName: *out = session_.SetHostName(TaskParamPtr<const char>(p2)); return 0;
    case kNetMsgHost: {
      const auto* record = TaskParamPtr<const qnNetHostRecord>(p2);
      if (!record) {
        *out = 0;
        return 0;
      }
      char name[qnNetHostRecord::kNameSize];
      // The record's name may fill its field without a NUL, so a bounded copy is terminated before
      // it is used as a string.
      std::memcpy(name, record->name, sizeof name);
      name[sizeof name - 1] = 0;
      *out = session_.Host(name, record->reserved, record->reserved_size, record->max_players);
      if (*out) session_flag_ = true;
      return 0;
    }
    case kNetMsgAddress: {
      auto* record = TaskParamPtr<qnNetAddressRecord>(p2);
      if (!record) {
        *out = 0;
        return 0;
      }
      const uint32_t player = static_cast<uint32_t>(p1);
      // While session_flag_ is set, after hosting or a polled host migration, the own address
      // comes from the local device list. Otherwise the peer is asked, and player 0 again means
      // the own player.
      if (session_flag_ && (player == 0 || player == session_.GetOwnPlayerId()))
        *out = session_.GetLocalAddress(record->text, kNetAddressHostSize, &record->port);
      else
        *out = session_.GetPlayerAddress(player, record->text, kNetAddressHostSize, &record->port);
      return 0;
    }
    case kNetMsgConnect: *out = session_.Connect(); return 0;
    case kNetMsgSend: {
      const auto* record = TaskParamPtr<const qnNetSendRecord>(p2);
      *out = record ? session_.Send(record->target, record->type, record->data, record->size) : 0;
      return 0;
    }
    case kNetMsgClose:
      *out = session_.Close();
      // Events already queued are kept, and closing may add more, so a script can go on polling
      // after this.
      session_flag_ = false;
      return 0;
    case kNetMsgEnumerate: *out = session_.EnumerateHosts(); return 0;
    case kNetMsgHasHost: *out = session_.HasEnumeratedHost(); return 0;
    case kNetMsgStoreValue: stored_value_ = static_cast<int32_t>(p2); return 0;
    case kNetMsgOwnId: *out = static_cast<intptr_t>(session_.GetOwnPlayerId()); return 0;
    case kNetMsgAddressDialog: dialogs_.StartAddressDialog(); return 0;
    case kNetMsgAddressResult: *out = dialogs_.address_result(); return 0;
    case kNetMsgAddressText:
      if (char* text = TaskParamPtr<char>(p2)) {
        const std::string address = dialogs_.AddressText();
        std::memcpy(text, address.c_str(), address.size() + 1);
      }
      return 0;
    case kNetMsgIsSignalled: *out = session_.IsSignalled(static_cast<uint32_t>(p2)); return 0;
    case kNetMsgClearSignals: session_.ClearSignals(); return 0;
    // A signal is an empty packet that takes the normal acknowledged path. At the receiver it sets
    // a flag for the sender and never enters the event list.
    case kNetMsgSignalAll: *out = session_.Send(0, kNetPacketSignal, nullptr, 0); return 0;
    case kNetMsgPoll: *out = Poll(TaskParamPtr<qnNetEventRecord>(p2)); return 0;
    case kNetMsgDrop: Drop(); return 0;
    case kNetMsgStartChat: dialogs_.StartChat(); return 0;
    case kNetMsgShowChatMessage: dialogs_.ShowChatMessage(p1 != 0); return 0;
    case kNetMsgShowChatLog: dialogs_.ShowChatLog(p1 != 0); return 0;
    case kNetMsgAppendChatLog:
      if (const auto* record = TaskParamPtr<const qnNetChatRecord>(p2)) dialogs_.AppendChatLog(*record);
      return 0;
    default: return 1;
  }
}

namespace {

qnTaskBase* MakeNetworkTask(const qnTaskCreateArgs& a) {
  return new qnTaskNetwork(a.frame_rate, a.id, a.name, a.window);
}

}  // namespace

void RegisterNetworkTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeNetwork, MakeNetworkTask); }

}  // namespace qn
