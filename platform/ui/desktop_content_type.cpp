#include "platform/ui/desktop_content_type.h"

#include <gio/gio.h>

namespace pf {
namespace {

// A GLib string that frees itself.
struct GlibText {
  explicit GlibText(gchar* text) : text(text) {}
  ~GlibText() { g_free(text); }
  GlibText(const GlibText&) = delete;
  GlibText& operator=(const GlibText&) = delete;
  gchar* text;
};

}  // namespace

ContentTypeGuess GuessDesktopContentType(std::string_view name, std::string_view head) {
  ContentTypeGuess guess;
  // The database's glob matching reads a name as UTF-8 and would step past
  // the end of one that is not; a name with a NUL or a '/' is no one entry.
  const std::string own_name(name);
  const bool named = !own_name.empty() && own_name.find('\0') == std::string::npos &&
                     own_name.find('/') == std::string::npos &&
                     g_utf8_validate(own_name.data(), static_cast<gssize>(own_name.size()), nullptr);
  if (!name.empty() && !named) return guess;
  gboolean uncertain = TRUE;
  const GlibText type(g_content_type_guess(named ? own_name.c_str() : nullptr,
                                           reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain));
  if (type.text) guess.type = type.text;
  guess.uncertain = uncertain != FALSE;
  return guess;
}

bool IsContentTypeA(std::string_view type, std::string_view super) {
  const std::string a(type), b(super);
  return g_content_type_is_a(a.c_str(), b.c_str()) != FALSE;
}

}  // namespace pf
