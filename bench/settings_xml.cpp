// Start-up cost of the settings files: reading a full startup.xml into the
// settings record and writing setup.xml, against the XML parser's own parse
// of the same bytes (the part no wrapper can avoid).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/settings.h"
#include "core/settings_files.h"
#include "core/xml_document.h"

namespace {

// A startup.xml of the size games ship: every category, button and voice set.
std::string FullStartupXml() {
  // Writes 483 values: 3 single ones, 48 x 4 under INT, 64 x 3 under KEYCUSTOMIZE and 32 x 3 under
  // VOICE. Each braced list is the path from category to key.
  qnXmlDocument doc;
  doc.NewDocument();
  char name[32];
  // Shift-JIS text is spelled as byte escapes; its second byte is 0x5C, a backslash, which would
  // start an escape if typed raw.
  doc.WriteString("\x95\x5C\x8E\xA6\x83\x65\x83\x58\x83\x67", {"APP", "title"});  // 表示テスト
  doc.WriteInt(1280, {"SCREEN", "v_width"});
  doc.WriteInt(720, {"SCREEN", "v_height"});
  for (int i = 0; i < 48; ++i) {
    std::snprintf(name, sizeof(name), "int%02d", i);
    doc.WriteString("data.int", {"INT", name, "int"});
    doc.WriteString("hg3", {"INT", name, "ext"});
    doc.WriteString("image", {"INT", name, "dir"});
    doc.WriteString("image", {"INT", name, "name"});
  }
  // Names run from key00 to key63, enough to reach settings.keys[63], which the reading benchmark
  // looks at.
  for (int i = 0; i < 64; ++i) {
    std::snprintf(name, sizeof(name), "key%02d", i);
    doc.WriteString("\x8C\x88\x92\xE8", {"KEYCUSTOMIZE", name, "name"});  // 決定
    doc.WriteInt(13, {"KEYCUSTOMIZE", name, "keyboard1"});
    doc.WriteInt(1, {"KEYCUSTOMIZE", name, "mouse1"});
  }
  for (int i = 0; i < 32; ++i) {
    std::snprintf(name, sizeof(name), "v%02d", i);
    doc.WriteString("\x83\x65\x83\x58\x83\x67", {"VOICE", name, "voice"});
    doc.WriteString("ka", {"VOICE", name, "head"});
    doc.WriteString("voice", {"VOICE", name, "int"});
  }
  std::string bytes;
  doc.SaveToBytes(bytes);
  return bytes;
}

void BM_ReadStartupXml(benchmark::State& state) {
  std::string bytes = FullStartupXml();
  // The record survives iterations and repeated calls of this function, so the defaults are
  // applied again before each read and the keys from the file then go over them.
  static qnSettings settings;
  char save_folder[260];
  for (auto _ : state) {
    qnXmlDocument doc;
    doc.ParseMemory(bytes.data(), bytes.size());
    // The parser-only reference skips this step, so building the table counts as part of the
    // settings cost.
    doc.BuildNodeTable();
    qn::ApplyDefaultSettings(settings);
    qn::ReadStartupKeys(doc, settings, save_folder, sizeof(save_folder));
    benchmark::DoNotOptimize(settings.keys[63].keyboard1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadStartupXml);

// Creates and destroys the document inside the loop, as the full read does, so both sides pay for
// its lifetime.
void BM_Reference_ParserOnly(benchmark::State& state) {
  std::string bytes = FullStartupXml();
  for (auto _ : state) {
    qnXmlDocument doc;
    benchmark::DoNotOptimize(doc.ParseMemory(bytes.data(), bytes.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Reference_ParserOnly);

void BM_WriteSetupXml(benchmark::State& state) {
  // A separate static from the one in BM_ReadStartupXml, so values read there don't change what is
  // written here.
  static qnSettings settings;
  qn::ApplyDefaultSettings(settings);
  for (qnButtonDefinition& key : settings.keys) key.enabled = 1;
  // Kept outside the loop so its storage can be reused between iterations.
  std::string bytes;
  for (auto _ : state) {
    qnXmlDocument doc;
    doc.NewDocument();
    qn::WriteSetupKeys(doc, settings);
    doc.SaveToBytes(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_WriteSetupXml);

}  // namespace

BENCHMARK_MAIN();
