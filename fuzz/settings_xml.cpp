// Any bytes as a settings file: the reader must fill the record without
// reading or writing out of bounds, and what the writer makes of the result
// must read back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/settings.h"
#include "core/settings_files.h"
#include "core/text_field.h"
#include "core/xml_document.h"

namespace {

std::string WriteSetup(const qnSettings& s) {
  qnXmlDocument doc;
  doc.NewDocument();
  qn::WriteSetupKeys(doc, s);
  std::string bytes;
  if (!doc.SaveToBytes(bytes)) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnXmlDocument doc;
  if (!doc.ParseMemory(data, size) || !doc.BuildNodeTable()) return 0;

  static qnSettings s;
  qn::ApplyDefaultSettings(s);
  char save_folder[260];
  qn::ReadStartupKeys(doc, s, save_folder, sizeof(save_folder));
  qn::ReadSetupKeys(doc, s);
  qn::ValidateSettings(s);
  if (qn::FieldLength(save_folder, sizeof(save_folder)) == sizeof(save_folder)) std::abort();

  std::string first = WriteSetup(s);
  qnXmlDocument again;
  if (!again.ParseMemory(first.data(), first.size()) || !again.BuildNodeTable()) std::abort();
  static qnSettings t;
  qn::ApplyDefaultSettings(t);
  for (int i = 0; i < 64; ++i) t.keys[i].enabled = s.keys[i].enabled;
  qn::ReadSetupKeys(again, t);
  if (WriteSetup(t) != first) std::abort();
  return 0;
}
