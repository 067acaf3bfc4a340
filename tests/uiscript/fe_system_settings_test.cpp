// config, getconf and setconf: the keys and the fields they reach, the
// indexed keys held to their arrays, and the settings-changed flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/uiscript/fe_system_fixture.h"

namespace {

// Pairs the key text of a line, indices included, with the field it must reach. The two numbers of
// play add up, so "play 3 4" is voices[7]. A lambda without captures converts to the plain
// function pointer stored here.
struct KeyField {
  const char* key;
  int32_t* (*field)(qnSettings&);
};

// Each key with its field; play and sysplay with the indices the lines use.
const KeyField kKeys[] = {
    {"vol_master", [](qnSettings& s) { return &s.sound.vol_master; }},
    {"vol_bgm", [](qnSettings& s) { return &s.sound.vol_bgm; }},
    {"vol_se", [](qnSettings& s) { return &s.sound.vol_se; }},
    {"vol_voice", [](qnSettings& s) { return &s.sound.vol_voice; }},
    {"vol_play", [](qnSettings& s) { return &s.sound.vol_play; }},
    {"play 3 4", [](qnSettings& s) { return &s.sound.voices[7].play; }},
    {"sysplay 31", [](qnSettings& s) { return &s.system_voice.play[31]; }},
    {"messpd", [](qnSettings& s) { return &s.message.speed; }},
    {"autospd", [](qnSettings& s) { return &s.message.auto_p; }},
    {"stillread", [](qnSettings& s) { return &s.message.still; }},
    {"contauto", [](qnSettings& s) { return &s.message.cont; }},
    {"waitpcm", [](qnSettings& s) { return &s.message.waitpcm; }},
    {"autocur", [](qnSettings& s) { return &s.effect.auto_c; }},
    {"dorama", [](qnSettings& s) { return &s.effect.dramatic; }},
    {"effspd", [](qnSettings& s) { return &s.effect.speed; }},
    {"autodel", [](qnSettings& s) { return &s.effect.auto_cd; }},
    {"dragwnd", [](qnSettings& s) { return &s.game.enabledrag; }},
    {"wndcolor", [](qnSettings& s) { return reinterpret_cast<int32_t*>(&s.game.wndcolor); }},
    {"wndframe", [](qnSettings& s) { return &s.game.drawwnd; }},
};

// Compares the settings as raw bytes, padding included, so a test should restore the record with
// memcpy rather than by assigning it.
class FeSystemSettings : public qvrtest::FeSystemScript {
 protected:
  // The whole settings record as bytes, to see that nothing else moved.
  static std::string Snapshot() { return std::string(reinterpret_cast<const char*>(&Settings()), sizeof(qnSettings)); }
};

TEST_F(FeSystemSettings, GetConfReadsEachKeysFieldAndRaisesTheChangedFlag) {
  int32_t value = 1000;
  // Gives the fields the values 1001, 1002 and so on in table order. If two keys shared a field,
  // the later value would overwrite the earlier one and the first key would read wrong.
  for (const KeyField& k : kKeys) *k.field(Settings()) = ++value;
  value = 1000;
  for (const KeyField& k : kKeys) {
    SCOPED_TRACE(k.key);
    // Cleared for each key, because the flag raised by one getconf would otherwise satisfy the
    // check for the next.
    g_system_config->ClearSettingsChanged();
    SetVar(1, -7);
    EXPECT_EQ(Run(std::string("getconf 1 ") + k.key), 0);
    EXPECT_EQ(Var(1), ++value);
    EXPECT_TRUE(g_system_config->IsSettingsChanged());
  }
}

TEST_F(FeSystemSettings, SetConfWritesOnlyTheKeysFieldAndLeavesTheFlagDown) {
  for (const KeyField& k : kKeys) {
    SCOPED_TRACE(k.key);
    g_system_config->ClearSettingsChanged();
    // The expected record is made by writing the field directly, taking the bytes and putting the
    // old record back. The command then has to produce the same bytes, which proves both the write
    // and that no other field moved.
    std::string before = Snapshot();
    *k.field(Settings()) = 4321;
    const std::string expected = Snapshot();
    std::memcpy(&Settings(), before.data(), sizeof(qnSettings));
    // The value word is an expression: 4000 + 321 gives the 4321 written directly above.
    EXPECT_EQ(Run(std::string("setconf (4000+321) ") + k.key), 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole records of raw bytes.
    EXPECT_TRUE(Snapshot() == expected);
    EXPECT_FALSE(g_system_config->IsSettingsChanged());
  }
}

TEST_F(FeSystemSettings, KeysOutsideTheTableAndIndicesOutsideTheArraysReachNothing) {
  // The index cases sit at the edges: 30 + 2 is 32, sysplay 32 is one past the 31 that works
  // above, and 2147483647 + 1 does not fit 32 bits. vol_pcm is a key of config only.
  const char* const keys[] = {"unknown",           "vol_pcm",    "play 30 2", "play -1",
                              "play 2147483647 1", "sysplay 32", "sysplay -1"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    // Taken again for each key, so a stray write is reported under the key that caused it.
    const std::string before = Snapshot();
    Run(std::string("setconf 55 ") + key);
    EXPECT_TRUE(Snapshot() == before);
    // getconf leaves the variable but still raises the flag.
    g_system_config->ClearSettingsChanged();
    SetVar(1, -7);
    Run(std::string("getconf 1 ") + key);
    EXPECT_EQ(Var(1), -7);
    EXPECT_TRUE(g_system_config->IsSettingsChanged());
  }
}

TEST_F(FeSystemSettings, WithoutAVariableOrAKeyNeitherCommandDoesAnything) {
  const std::string before = Snapshot();
  g_system_config->ClearSettingsChanged();
  // A line that is too short returns before the flag is touched, whereas getconf with an unknown
  // key raises it.
  for (const char* line : {"getconf", "getconf 1", "setconf", "setconf 5"}) Run(line);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_FALSE(g_system_config->IsSettingsChanged());
}

TEST_F(FeSystemSettings, ConfigReadsTheThreeVolumes) {
  // Three different values show which field each key reads.
  Settings().sound.vol_bgm = 11;
  Settings().sound.vol_se = 22;
  Settings().sound.vol_voice = 33;
  struct Case {
    const char* line;
    int32_t expected;
  };
  // The voice volume answers to vol_pcm here and not to vol_voice, the reverse of getconf. A key
  // that config does not know, or none at all, leaves the variable at -7.
  const Case cases[] = {
      {"config 1 vol_bgm", 11},   {"config 1 vol_se", 22},     {"config 1 vol_pcm", 33},
      {"config 1 vol_voice", -7}, {"config 1 vol_master", -7}, {"config 1", -7},
  };
  for (const Case& c : cases) {
    SetVar(1, -7);
    Run(c.line);
    EXPECT_EQ(Var(1), c.expected) << c.line;
  }
}

}  // namespace
