// Network natives (169-191): the script side of the network task. Each
// sends one message (186-208) to the network task whose id is a0, with the
// arguments packed as the task takes them; a task id that names no task
// leaves the message undelivered. Texts the task gives back are written
// into script memory only as far as the script's space reaches, and data
// the script hands over is read only when it lies wholly in script memory.
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/os/fs_path.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"
#include "task/network_messages.h"

namespace qn {
namespace {

// A network task id of -1 stands for "no network": these natives then do nothing.
constexpr int32_t kNoTask = -1;
// The chat record's first line takes at most this many bytes.
constexpr uint32_t kChatFirstLineMax = 30;
// Scripts see the session-event labels as codes from this one on, in the
// labels' order (kNetLabelConnected first, kNetLabelChat last).
constexpr uint32_t kScriptCodeOfFirstLabel = 0xFFFF0007u;

intptr_t ToNetwork(void* host, const uint32_t* args, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0) {
  return ScriptHost(host)->Ask(Signed(args[0]), type, p1, p2, 0, 0);
}

template <qnTaskMessageType kType>
int32_t NativePlain(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToNetwork(host, args, kType);
  return kScriptContinue;
}

template <qnTaskMessageType kType>
int32_t NativeAnswer(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToNetwork(host, args, kType)));
}

// 169 (provider), 178 (value), 183 (player): a1 as p2.
template <qnTaskMessageType kType, bool kAnswers>
int32_t NativeValue(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const intptr_t answer = ToNetwork(host, args, kType, 0, Signed(args[1]));
  return kAnswers ? PushResult(result, static_cast<int32_t>(answer)) : kScriptContinue;
}

// 187, 188: nothing for task -1.
template <qnTaskMessageType kType>
int32_t NativeUnlessNone(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (Signed(args[0]) != kNoTask) ToNetwork(host, args, kType);
  return kScriptContinue;
}

// 189, 190 (show): a1 as p1; nothing for task -1.
template <qnTaskMessageType kType>
int32_t NativeShow(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (Signed(args[0]) != kNoTask) ToNetwork(host, args, kType, Signed(args[1]));
  return kScriptContinue;
}

// 170 (host name text).
int32_t NativeSetHostName(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  ToNetwork(host, args, kNetMsgSetHostName, 0, TaskParam(qnScriptTextBuffer));
  return kScriptContinue;
}

// 171 (session name text, most players): 1 when hosting.
int32_t NativeHost(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnNetHostRecord record{};
  ExpandScriptText(vm, args[1], record.name, sizeof record.name);
  record.max_players = args[2];
  return PushResult(result, static_cast<int32_t>(ToNetwork(host, args, kNetMsgHost, 0, TaskParam(&record))));
}

// 174 (player, text address, int32 address): the player's address and port.
int32_t NativeAddress(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  char text[kNetAddressHostSize] = {};
  qnNetAddressRecord record{text, 0};
  const intptr_t answer = ToNetwork(host, args, kNetMsgAddress, Signed(args[1]), TaskParam(&record));
  text[sizeof text - 1] = 0;
  WriteScriptCString(vm, args[2], text);
  vm->WriteRange(args[3], &record.port, sizeof record.port);
  return PushResult(result, static_cast<int32_t>(answer));
}

// 173 (target, packet type, data address or 0, size).
int32_t NativeSend(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::vector<uint8_t> data;
  if (args[3] != 0) {
    const uint8_t* bytes = vm->ResolveRange(args[3], args[4]);
    if (!bytes) return kScriptContinue;  // not wholly script memory: nothing is sent
    data.assign(bytes, bytes + args[4]);
  }
  qnNetSendRecord record{args[1], args[2], data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size())};
  ToNetwork(host, args, kNetMsgSend, 0, TaskParam(&record));
  return kScriptContinue;
}

// 182 (text address): the address entered in the dialog, "a.b.c.d".
int32_t NativeAddressText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char text[kNetAddressTextSize] = {};
  ToNetwork(host, args, kNetMsgAddressText, 0, TaskParam(text));
  text[sizeof text - 1] = 0;
  WriteScriptCString(vm, args[1], text);
  return kScriptContinue;
}

// 186 (record address, data address): the oldest event, left in the list.
int32_t NativePoll(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  if (Signed(args[0]) == kNoTask) return PushResult(result, 0);
  qnNetEventRecord event{};
  if (ToNetwork(host, args, kNetMsgPoll, 0, TaskParam(&event)) == 0) return PushResult(result, 0);
  int32_t code = event.label;
  if (code >= kNetLabelConnected && code <= kNetLabelChat)
    code = static_cast<int32_t>(kScriptCodeOfFirstLabel + static_cast<uint32_t>(code - kNetLabelConnected));
  const int32_t words[3] = {static_cast<int32_t>(event.word), code, static_cast<int32_t>(event.size)};
  vm->WriteRange(args[1], words, sizeof words);
  uint32_t data = event.data_word;
  if (event.size != 0) {
    // A new block on every poll of the event: the script frees it.
    data = vm->AllocHeapBlock(event.size);
    if (data != kScriptNoAddress) vm->WriteRange(data, event.data, event.size);
  }
  vm->WriteRange(args[2], &data, sizeof data);
  return PushResult(result, 1);
}

// Copies up to `limit` bytes of `text` into `out` without splitting a
// double-byte character; the number of bytes taken.
size_t CopyWholeCharacters(std::string_view text, size_t limit, char* out) {
  size_t n = 0;
  while (n < text.size() && n < limit) {
    const size_t width = pf::IsSjisLeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
    if (n + width > limit || n + width > text.size()) break;
    n += width;
  }
  std::memcpy(out, text.data(), n);
  return n;
}

// 191 (name address, message address, first-line length): a chat-log record.
int32_t NativeChatLog(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (Signed(args[0]) == kNoTask) return kScriptContinue;
  qnNetChatRecord record{};
  constexpr size_t kField = qnNetChatRecord::kFieldSize - 1;
  const std::string_view name = vm->ReadText(args[1]);
  if (name.data()) CopyWholeCharacters(name, kField, record.name);
  std::string_view message = vm->ReadText(args[2]);
  if (message.data()) {
    const size_t first = std::min<size_t>(static_cast<size_t>(std::max(Signed(args[3]), 0)), kChatFirstLineMax);
    const size_t taken = CopyWholeCharacters(message, first, record.line1);
    message.remove_prefix(taken);
    CopyWholeCharacters(message, kField, record.line2);
  }
  ToNetwork(host, args, kNetMsgAppendChatLog, 0, TaskParam(&record));
  return kScriptContinue;
}

}  // namespace

void RegisterNetworkNatives(qnScriptNative* table) {
  table[169] = NativeValue<kNetMsgSetProvider, false>;
  table[170] = NativeSetHostName;
  table[171] = NativeHost;
  table[172] = NativePlain<kNetMsgConnect>;
  table[173] = NativeSend;
  table[174] = NativeAddress;
  table[175] = NativeAnswer<kNetMsgClose>;
  table[176] = NativeAnswer<kNetMsgEnumerate>;
  table[177] = NativeAnswer<kNetMsgHasHost>;
  table[178] = NativeValue<kNetMsgStoreValue, true>;
  table[179] = NativeAnswer<kNetMsgOwnId>;
  table[180] = NativePlain<kNetMsgAddressDialog>;
  table[181] = NativeAnswer<kNetMsgAddressResult>;
  table[182] = NativeAddressText;
  table[183] = NativeValue<kNetMsgIsSignalled, true>;
  table[184] = NativePlain<kNetMsgClearSignals>;
  table[185] = NativePlain<kNetMsgSignalAll>;
  table[186] = NativePoll;
  table[187] = NativeUnlessNone<kNetMsgDrop>;
  table[188] = NativeUnlessNone<kNetMsgStartChat>;
  table[189] = NativeShow<kNetMsgShowChatMessage>;
  table[190] = NativeShow<kNetMsgShowChatLog>;
  table[191] = NativeChatLog;
}

}  // namespace qn
