// In-memory script files and an error capture for the UI-script loader.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "authoring/fes_writer.h"
#include "tests/support/sjis_text.h"
#include "uiscript/fe_script_source.h"

namespace qvrtest {

// Files by name; every name asked for is noted.
struct FeFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;

  // Script lines written in UTF-8, stored as Shift-JIS text.
  void Add(const std::string& name, const std::vector<std::string>& utf8_lines) {
    std::vector<std::string> lines;
    for (const std::string& line : utf8_lines) lines.push_back(Sjis(line));
    files[name] = qvrauthor::FesText(lines);
  }

  static int64_t Read(void* context, const char* name, uint8_t* destination, uint64_t capacity) {
    auto* self = static_cast<FeFiles*>(context);
    self->asked.push_back(name);
    const auto it = self->files.find(name);
    if (it == self->files.end()) return -1;
    if (destination && capacity >= it->second.size()) std::memcpy(destination, it->second.data(), it->second.size());
    return static_cast<int64_t>(it->second.size());
  }
};

struct FeErrors {
  std::vector<std::string> lines;  // Shift-JIS, as delivered
  static void Capture(void* context, const char* message) { static_cast<FeErrors*>(context)->lines.push_back(message); }
};

// A source reading from `files` and reporting into `errors`.
inline void Attach(qnFEScriptSource& source, FeFiles& files, FeErrors& errors) {
  source.SetReadCallback(FeFiles::Read, &files);
  source.SetErrorCallback(FeErrors::Capture, &errors);
}

// Every line of the source, in order.
inline std::vector<std::string> AllLines(const qnFEScriptSource& source) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < source.LineCount(); ++i) out.push_back(source.LineText(i));
  return out;
}

// Shift-JIS versions of UTF-8 texts.
inline std::vector<std::string> SjisAll(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& s : utf8) out.push_back(Sjis(s));
  return out;
}

}  // namespace qvrtest
