// The opcode table is the one place the instruction set is written: the
// machine dispatches on its names and the assembler reads its mnemonics and
// operand counts. These tests tie the three together and hold the numbers
// that compiled scripts rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "authoring/qns_assembler.h"
#include "script/script_opcodes.h"
#include "script/script_vm.h"

namespace {

TEST(OpcodeTable, NumbersAreTheOnesCompiledScriptsUse) {
  struct Anchor {
    const char* mnemonic;
    uint8_t number;
  };
  const Anchor anchors[] = {{"nop", 0},  {"add", 1},  {"set", 21}, {"orset", 36},  {"push", 37}, {"native", 43},
                            {"ret", 44}, {"end", 59}, {"eos", 60}, {"offset", 62}, {"line", 65}, {"endscope", 68}};
  for (const Anchor& a : anchors) {
    const qn::ScriptOpcodeInfo* row = qn::FindScriptMnemonic(a.mnemonic);
    ASSERT_NE(row, nullptr) << a.mnemonic;
    EXPECT_EQ(row->number, a.number) << a.mnemonic;
    EXPECT_EQ(qn::FindScriptOpcode(a.number), row) << a.mnemonic;
  }
  EXPECT_EQ(qn::kOpEnd, 59);
  EXPECT_EQ(qn::kOpNative, 43);
  EXPECT_EQ(qn::kScriptOpcodeSlots, 69u);
}

TEST(OpcodeTable, RowsAreOrderedAndMnemonicsUnique) {
  std::set<std::string> mnemonics;
  int previous = -1;
  for (const qn::ScriptOpcodeInfo& row : qn::kScriptOpcodes) {
    EXPECT_GT(int{row.number}, previous) << row.mnemonic;
    previous = row.number;
    EXPECT_TRUE(mnemonics.insert(row.mnemonic).second) << row.mnemonic;
  }
  // 63 and 64 have no meaning and no row.
  EXPECT_EQ(qn::FindScriptOpcode(63), nullptr);
  EXPECT_EQ(qn::FindScriptOpcode(64), nullptr);
  EXPECT_EQ(std::size(qn::kScriptOpcodes), 67u);
}

// Each mnemonic assembles to its number followed by one 5-byte operand per
// kind in its row, and refuses one operand more or less.
TEST(OpcodeTable, TheAssemblerTakesEachRowsMnemonicAndOperandCount) {
  for (const qn::ScriptOpcodeInfo& row : qn::kScriptOpcodes) {
    const int count = row.operand_count();
    std::string line = row.mnemonic;
    for (int i = 0; i < count; ++i) line += " " + std::to_string(i + 1);
    qvrauthor::QnsBuilder b;
    std::string error;
    ASSERT_TRUE(b.Assemble(line, &error)) << error;
    const std::vector<uint8_t> code = b.Code();
    ASSERT_EQ(code.size(), 1u + 5u * count) << line;
    EXPECT_EQ(code[0], row.number) << line;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(code[1 + 5 * i], 0x03) << line;
      EXPECT_EQ(code[2 + 5 * i], i + 1) << line;
    }
    qvrauthor::QnsBuilder more, fewer;
    EXPECT_FALSE(more.Assemble(line + " 9", &error)) << line;
    if (count > 0) {
      EXPECT_FALSE(fewer.Assemble(line.substr(0, line.rfind(' ')), &error)) << line;
    }
  }
}

// Every byte value without a row stops the machine before anything runs.
TEST(OpcodeTable, NumbersWithoutARowStopTheScript) {
  for (int number = 0; number < 256; ++number) {
    if (qn::FindScriptOpcode(static_cast<uint8_t>(number))) continue;
    qvrauthor::QnsBuilder b;
    b.Op(static_cast<uint8_t>(number)).Op(qn::kOpSet, {qvrauthor::IntVar(0), qvrauthor::Imm(1)}).End();
    const std::vector<uint8_t> file = b.File();
    qnScriptVm vm(nullptr, 0);
    ASSERT_TRUE(vm.Load(file.data(), file.size()));
    EXPECT_EQ(vm.Run(), 0) << number;
    EXPECT_EQ(vm.stop_reason(), qn::ScriptStop::kBadOpcode) << number;
    uint32_t word = 7;
    vm.ReadRange(0, &word, 4);
    EXPECT_EQ(word, 0u) << number;
  }
}

}  // namespace
