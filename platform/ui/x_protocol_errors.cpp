// Kept out of the unity batches: Xlib's headers define macros (None, Bool,
// Status, Window...) that other files of the folder would meet.
#include "platform/ui/x_protocol_errors.h"
#include "platform/os/console_note.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace pf {

namespace {

// A refused request repeats as long as its cause does (a window that keeps
// being sent to): each kind is printed once, the first few kinds only, and
// the rest is counted, the count printed at each power of ten.
constexpr int kMostKindsShown = 8;

struct ErrorKind {
  unsigned char error_code = 0;
  unsigned char request_code = 0;
  unsigned char minor_code = 0;
  bool operator==(const ErrorKind&) const = default;
};

// Reports can come from any thread that talks to the server.
std::mutex g_mutex;
ErrorKind g_shown[kMostKindsShown];
int g_shown_count = 0;
unsigned long g_not_shown = 0;
unsigned long g_next_count_shown = 1;

// Whether the report of `kind` is printed. Otherwise it is counted, and
// `*not_shown` is the count to print now (0 for none).
bool ShowOrCount(const ErrorKind& kind, unsigned long* not_shown) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *not_shown = 0;
  bool seen = false;
  for (int i = 0; i < g_shown_count; ++i) seen = seen || g_shown[i] == kind;
  if (!seen && g_shown_count < kMostKindsShown) {
    g_shown[g_shown_count++] = kind;
    return true;
  }
  if (++g_not_shown == g_next_count_shown) {
    *not_shown = g_not_shown;
    g_next_count_shown *= 10;
  }
  return false;
}

// Prints the report and returns, which Xlib takes as "go on".
int ReportAndGoOn(Display* display, XErrorEvent* error) {
  unsigned long not_shown = 0;
  if (!ShowOrCount(ErrorKind{error->error_code, error->request_code, error->minor_code}, &not_shown)) {
    if (not_shown != 0) {
      pf::ConsoleNote("%lu refused X requests not shown so far (repeats, or beyond the first %d kinds)", not_shown,
                      kMostKindsShown);
    }
    return 0;
  }
  // The texts come from Xlib's own tables, without asking the server.
  char name[160] = "";
  XGetErrorText(display, error->error_code, name, sizeof name);
  char request[80] = "";
  const std::string major = std::to_string(error->request_code);
  XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
  pf::ConsoleNote(
      "the X server refused a request, going on: %s; request %u%s%s%s, minor %u; resource 0x%lx; "
      "serial %lu",
      name, error->request_code, request[0] ? " (" : "", request, request[0] ? ")" : "", error->minor_code,
      error->resourceid, error->serial);
  return 0;
}

}  // namespace

void ReportXProtocolErrorsAndGoOn() {
  static std::once_flag installed;
  std::call_once(installed, [] { XSetErrorHandler(ReportAndGoOn); });
}

}  // namespace pf
