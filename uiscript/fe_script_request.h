// qnFEScriptRequest: work a UI-script command leaves for its task (child
// scripts, exit codes, focus, cursor moves), which the task carries out after
// the run. The kinds are numbered here once; every command that queues one
// takes it from here.
//
// Objects travel by name (text) and element (aux), never by address: the
// task looks the object and its picture up when it carries the request out,
// so a request can never hold a pointer that went stale or was cut to 32 bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qn {

inline constexpr int32_t kFERequestBaseImage = 0;   // text, aux: the image object (empty text: no base image)
inline constexpr int32_t kFERequestPlaneImage = 1;  // text, aux: the PLANE whose rectangle becomes the base image
inline constexpr int32_t kFERequestExecFes = 2;     // text: the child UI script to start
inline constexpr int32_t kFERequestEndFes = 3;
inline constexpr int32_t kFERequestExecQns = 4;  // text: the child compiled script to start
inline constexpr int32_t kFERequestEndQns = 5;
inline constexpr int32_t kFERequestExit = 6;           // value: the exit code
inline constexpr int32_t kFERequestDefaultFocus = 7;   // text, aux: the element (empty text clears it)
inline constexpr int32_t kFERequestSettingsSheet = 8;  // opens the settings sheet
inline constexpr int32_t kFERequestMoveCursor = 9;     // value: x, aux: y
inline constexpr int32_t kFERequestRestoreCursor = 10;
inline constexpr int32_t kFERequestFocus = 11;              // text, aux: the element (empty text: the focus is cleared)
inline constexpr int32_t kFERequestReact = 12;              // the focus's FOCUS block runs again
inline constexpr int32_t kFERequestComposing = 13;          // value: the image list's composing flag
inline constexpr int32_t kFERequestLowButtonPriority = 14;  // value: the priority, kFELowButtonDepth the task's depth
inline constexpr int32_t kFERequestSendChild = 15;          // value, text: two 32-bit words {a, b}
inline constexpr int32_t kFERequestSendParent = 16;         // the same, to the parent
// The low button's priority that stands for the task's depth below the root.
inline constexpr int32_t kFELowButtonDepth = -1;
// A child script's name fits 259 bytes and a NUL.
inline constexpr size_t kFERequestNameSize = 260;

}  // namespace qn

struct qnFEScriptRequest {
  int32_t kind = 0;
  int32_t value = 0;
  int32_t aux = 0;
  std::string text;  // owned, so a request dropped with the queue frees its text
};

namespace qn {

// A request naming an object by its name and element.
inline qnFEScriptRequest MakeFEObjectRequest(int32_t kind, std::string_view name, int32_t index) {
  qnFEScriptRequest request;
  request.kind = kind;
  request.text = name;
  request.aux = index;
  return request;
}

// The two 32-bit words a send request carries in its text, in order.
inline void SetFERequestWords(qnFEScriptRequest* request, int32_t first, int32_t second) {
  char bytes[8];
  std::memcpy(bytes, &first, 4);
  std::memcpy(bytes + 4, &second, 4);
  request->text.assign(bytes, sizeof bytes);
}
// Word n (0 or 1) of a send request; 0 when the text does not hold it.
inline int32_t FERequestWord(const qnFEScriptRequest& request, size_t n) {
  int32_t word = 0;
  if (request.text.size() >= (n + 1) * 4) std::memcpy(&word, request.text.data() + n * 4, 4);
  return word;
}

}  // namespace qn
