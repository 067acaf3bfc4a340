// The messages of the network task (type 14), 186 to 208, the records some
// of them carry by address in p2, and the labels of the events it reports
// (message 203). Answers go to the out word.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_NETWORK_MESSAGES(X)                                                                    \
  X(kNetMsgSetProvider, 186)      /* p2 = 0 TCP/IP, 1 IPX, 2 modem, 3 serial; out = 1/0 */        \
  X(kNetMsgSetHostName, 187)      /* p2 = text "a.b.c.d[:port]"; out = 1 */                       \
  X(kNetMsgHost, 188)             /* p2 -> qnNetHostRecord; out = 1/0 */                          \
  X(kNetMsgAddress, 189)          /* p1 = player (0: own), p2 -> qnNetAddressRecord; out = 1/0 */ \
  X(kNetMsgConnect, 190)          /* out = 1/0 */                                                 \
  X(kNetMsgSend, 191)             /* p2 -> qnNetSendRecord; out = 1/0 */                          \
  X(kNetMsgClose, 192)            /* out = 1 */                                                   \
  X(kNetMsgEnumerate, 193)        /* out = 1/0 */                                                 \
  X(kNetMsgHasHost, 194)          /* out = 1 when an enumeration found a host */                  \
  X(kNetMsgStoreValue, 195)       /* p2 = value */                                                \
  X(kNetMsgOwnId, 196)            /* out = the own player id */                                   \
  X(kNetMsgAddressDialog, 197)    /* opens the address dialog on a thread of its own */           \
  X(kNetMsgAddressResult, 198)    /* out = 0 open, 1 OK, 2 cancelled */                           \
  X(kNetMsgAddressText, 199)      /* p2 -> kNetAddressTextSize bytes: "a.b.c.d" */                \
  X(kNetMsgIsSignalled, 200)      /* p2 = player; out = 1/0 */                                    \
  X(kNetMsgClearSignals, 201)                                                                     \
  X(kNetMsgSignalAll, 202)                                                                        \
  X(kNetMsgPoll, 203)             /* p2 -> qnNetEventRecord; out = 1 when an event was there */   \
  X(kNetMsgDrop, 204)             /* the oldest event goes */                                     \
  X(kNetMsgStartChat, 205)        /* opens the two chat dialogs on a thread of their own */       \
  X(kNetMsgShowChatMessage, 206)  /* p1 = show (nonzero) or hide */                               \
  X(kNetMsgShowChatLog, 207)      /* p1 = show or hide */                                         \
  X(kNetMsgAppendChatLog, 208)    /* p2 -> qnNetChatRecord, added before the answer */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kNetworkMessages, QN_NETWORK_MESSAGES)

// 188: the session's name, reserved data for it and the most players.
struct qnNetHostRecord {
  static constexpr int kNameSize = 256;
  char name[kNameSize];
  const void* reserved;
  uint32_t reserved_size;
  uint32_t max_players;
};

// 189: the text gets the address, at most kNetAddressHostSize bytes with its NUL.
inline constexpr uint32_t kNetAddressHostSize = 64;
struct qnNetAddressRecord {
  char* text;
  uint32_t port;  // out
};

// 191: to one player, or to every player for target 0.
struct qnNetSendRecord {
  uint32_t target;
  uint32_t type;
  const void* data;
  uint32_t size;
};

inline constexpr uint32_t kNetAddressTextSize = 16;

// 203: the oldest event. The data stays the task's until message 204 drops
// the event; a reader copies it out first.
struct qnNetEventRecord {
  intptr_t word;  // a packet's or a chat line's sender; 0 for session events
  int32_t label;  // a qnNetEventLabel, or a packet's type
  const uint8_t* data;
  uint32_t size;
  uint32_t data_word;  // without data (size 0): a player event's player id, else 0
};

// The labels of session events (203). A packet keeps its own type, and so
// does the event of a host found by an enumeration (0x80000008).
enum qnNetEventLabel : int32_t {
  kNetLabelConnected = 209,
  kNetLabelConnectFailed = 210,
  kNetLabelJoinRequest = 211,
  kNetLabelOwnPlayerCreated = 212,  // data word: the player id
  kNetLabelPlayerJoined = 213,
  kNetLabelOwnPlayerDestroyed = 214,
  kNetLabelPlayerLeft = 215,
  kNetLabelHostMigrated = 216,
  kNetLabelChat = 217,  // data: the chat text, NUL-terminated
};

// 208: a chat-log line; each field holds at most 31 bytes and a NUL.
struct qnNetChatRecord {
  static constexpr int kFieldSize = 32;
  char name[kFieldSize];
  char line1[kFieldSize];
  char line2[kFieldSize];
};
static_assert(sizeof(qnNetChatRecord) == 96);
