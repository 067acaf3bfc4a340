// The system command table itself: every command a UI script may name has
// its row, in the order scripts have always found them, so no command
// falls through to being evaluated as an expression.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "uiscript/fe_system_commands.h"

namespace {

const char* const kCommands[] = {
    "if",          "endif",       "wait",        "next",        "keyskip",   "exit",       "execfes",
    "endfes",      "reset_frame", "baseimg",     "execqns",     "endqns",    "cgreg_init", "cgreg",
    "cgreg_t",     "cgregnum",    "cgregmax",    "cgregtbl",    "saveexist", "call",       "datasave",
    "config_open", "automove",    "restoremove", "react",       "break",     "config",     "rand",
    "randtbl",     "basebtnpri",  "send",        "fileexist",   "sysvoice",  "strvar",     "setstbl",
    "getstbl",     "getconf",     "setconf",     "resetactive", "debug",     "dbgtime",
};

TEST(FeSystemTable, EveryCommandHasItsRowInOrderAndTheTableEndsAfterThem) {
  static_assert(std::size(kCommands) == qn::kFESystemCommandCount);
  std::set<qnFESystemCommandHandler> handlers;
  for (int32_t i = 0; i < qn::kFESystemCommandCount; ++i) {
    SCOPED_TRACE(kCommands[i]);
    EXPECT_STREQ(qnFESystemCommandTable[i].name, kCommands[i]);
    ASSERT_NE(qnFESystemCommandTable[i].handler, nullptr);
    EXPECT_EQ(FindFESystemCommand(kCommands[i]), &qnFESystemCommandTable[i]);
    handlers.insert(qnFESystemCommandTable[i].handler);
  }
  EXPECT_EQ(handlers.size(), std::size(kCommands));  // no row borrows another's handler
  EXPECT_EQ(qnFESystemCommandTable[qn::kFESystemCommandCount].handler, nullptr);
  EXPECT_EQ(FindFESystemCommand("IF"), nullptr);  // names compare exactly
  EXPECT_EQ(FindFESystemCommand(""), nullptr);
}

}  // namespace
