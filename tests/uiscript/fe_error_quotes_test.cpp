// What error lines quote of a script's text: a line or word of any size is
// named by a bounded head, so an error about a line of megabytes is as
// cheap as any other; and the console lines a UI-script task prints of its
// script's errors, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_console_errors.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_script_context.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;

constexpr size_t kHead = qn::fe::kQuoteHeadBytes;

TEST(FeErrorQuotes, AQuoteIsTheWholeTextUpToItsBoundElseAHeadCutBetweenCharacters) {
  const std::string a("\x82\xa0");  // one double-byte character
  struct Case {
    std::string text;
    std::string quoted;    // by the text with its size
    std::string by_start;  // by the text's start alone
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {std::string(kHead, 'q'), std::string(kHead, 'q'), std::string(kHead, 'q')},
      {std::string(kHead + 1, 'q'), std::string(kHead, 'q') + "... (513 bytes)", std::string(kHead, 'q') + "..."},
      // A character across the bound is left out whole.
      {std::string(kHead - 1, 'q') + a, std::string(kHead - 1, 'q') + "... (513 bytes)",
       std::string(kHead - 1, 'q') + "..."},
      {std::string(kHead - 2, 'q') + a + "z", std::string(kHead - 2, 'q') + a + "... (513 bytes)",
       std::string(kHead - 2, 'q') + a + "..."},
      {std::string(4u << 20, 'x'), std::string(kHead, 'x') + "... (4194304 bytes)", std::string(kHead, 'x') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qn::fe::Quote(std::string_view(c.text)).c_str(), c.quoted) << c.text.size();
    EXPECT_EQ(qn::fe::Quote(c.text.c_str()).c_str(), c.by_start) << c.text.size();
  }
  EXPECT_STREQ(qn::fe::Quote(static_cast<const char*>(nullptr)).c_str(), "");
}

// "mot/<name>.mot" for every motion name.
int32_t ResolveEveryMotion(const char* name, const char* category, char* destination, size_t capacity) {
  const std::string path = std::string(category) + "/" + name + "." + category;
  if (path.size() >= capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

// Each script names one long word where the parser reports it; the report
// quotes its head.
TEST(FeErrorQuotes, ParserErrorsNameALongLineOrWordByItsHead) {
  const auto word = [](char c) { return std::string(100000, c); };
  struct Case {
    std::vector<std::string> lines;
    std::string error;  // UTF-8
  };
  const std::vector<Case> cases = {
      {{"#DEFINE", word('w') + " bg"}, "未定義のオブジェクトタイプです。 : " + std::string(kHead, 'w') + "..."},
      {{"#DEFINE", "IMAGE bg[" + word('n')}, "オブジェクト名が不正です > bg[" + std::string(kHead - 3, 'n') + "..."},
      {{"#OBJECT FILE " + word('p')}, "未知のパラメータです > " + std::string(kHead, 'p') + "... (100000 bytes)"},
      {{"#SUBCOMMAND", word('m') + " a b"},
       "未知のモーションタイプです : " + std::string(kHead, 'm') + "... (100000 bytes)"},
      {{"#SUBCOMMAND", "oneshot a b " + word('c') + " :"},
       "未定義のパラメータです : " + std::string(kHead, 'c') + "... (100000 bytes)"},
      {{"#INCLUDE", word('i')},
       "test.fes (2) : ファイル読み込みに失敗 (" + std::string(kHead, 'i') + "... (100000 bytes))"},
      {{"#DEFINE", "IMAGE bg", "#OBJECT FILE", "bg " + word('f')},
       "test.fes (4) : 単語が長すぎます > bg " + std::string(kHead - 3, 'f') + "..."},
  };
  qn::SetScriptResourceResolver(ResolveEveryMotion);
  for (const Case& c : cases) {
    FeFiles files;
    FeErrors errors;
    qnExprContext expr(1024);
    qnFEScriptContext context(&expr);
    context.SetReadCallback(FeFiles::Read, &files);
    context.SetErrorCallback(FeErrors::Capture, &errors);
    files.Add("test.fes", c.lines);
    ASSERT_EQ(context.ParseFile("test.fes"), 1);
    EXPECT_NE(std::find(errors.lines.begin(), errors.lines.end(), Sjis(c.error)), errors.lines.end())
        << c.lines.back().substr(0, 20) << ": " << (errors.lines.empty() ? "no error" : errors.lines[0].substr(0, 80));
    for (const std::string& line : errors.lines) EXPECT_LT(line.size(), 2 * kHead) << line.substr(0, 80);
  }
  qn::SetScriptResourceResolver(nullptr);
}

TEST(FeErrorQuotes, TheConsoleNamesEachErrorOnceAndTheFirstFewOnly) {
  qn::fe::ConsoleErrors console;
  EXPECT_EQ(console.Take(Sjis("[NO FILE] (?) : 行が長すぎます > x").c_str()),
            "qvr: UI script: [NO FILE] (?) : 行が長すぎます > x");
  console.SetScript("title.fes");
  const std::string error = Sjis("title.fes (2) : 行が長すぎます > xxx");
  EXPECT_EQ(console.Take(error.c_str()), "qvr: UI script \"title.fes\": title.fes (2) : 行が長すぎます > xxx");
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(console.Take(error.c_str()), std::nullopt);

  // Two lines are in; the rest up to the bound go out once each, then one
  // line says the rest are left out.
  std::vector<std::string> printed;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < 2 * qn::fe::kMaxConsoleErrors; ++i) {
      if (auto line = console.Take(("error " + std::to_string(i)).c_str())) printed.push_back(*line);
    }
  }
  ASSERT_EQ(printed.size(), qn::fe::kMaxConsoleErrors - 1);
  EXPECT_EQ(printed.front(), "qvr: UI script \"title.fes\": error 0");
  EXPECT_EQ(printed.back(), "qvr: UI script \"title.fes\": further errors are left out");
  EXPECT_EQ(console.Take("error 99"), std::nullopt);
}

}  // namespace
