// The particle natives (271-275, 426, 427) against a task that records what
// reaches it: the set-up block byte for byte, paths too long for their
// fields refused, the plain messages, the running query and the words sent
// by address.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/natives_resource_path.h"
#include "script/particle_messages.h"
#include "task/task_message.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

struct ParticleMessageSeen {
  qvrtest::TestMessage type;
  intptr_t p2;
  std::vector<uint8_t> bytes;  // what p2 pointed at, for the set-up block and the words
};
// Global because the factory function receives nothing but the creation arguments and cannot hand
// the recorder a fixture. It points at the running fixture's list and is null between tests.
std::vector<ParticleMessageSeen>* g_particle_seen = nullptr;
// The reply to the running query. It outlives a fixture, so a test that raises it sets it back to
// 0.
intptr_t g_particle_running = 0;

class ParticleRecorder : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override {
    // A range test, so every message number to be recorded must lie between these two. Others go
    // to the base class, which keeps ordinary task handling working.
    if (type < kParticleMsgLoad || type > kParticleMsgTarget) {
      return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
    }
    ParticleMessageSeen seen{type, p2, {}};
    // Some messages carry a plain number in p2, such as 300 for the alpha message, so this pointer
    // is followed just for the two types below. Their bytes are copied now and compared after the
    // call.
    const auto* at = TaskParamPtr<const uint8_t>(p2);
    if (type == kParticleMsgLoad && at) seen.bytes.assign(at, at + sizeof(qnParticleBlock));
    if (type == kParticleMsgUserWords && at) seen.bytes.assign(at, at + sizeof(qnParticleBlock::user_words));
    if (type == kParticleMsgRunning && out) *out = g_particle_running;
    g_particle_seen->push_back(std::move(seen));
    return 1;
  }
};

qnTaskBase* MakeParticleRecorder(const qnTaskCreateArgs& a) { return new ParticleRecorder(a.frame_rate, a.id, a.name); }

// Particle scripts resolve as "ptcl\<name>", pictures as "img\<name>".
int32_t ResolveParticleFiles(const char* name, const char* category, char* destination, size_t capacity) {
  // Stays empty for a category other than these two, which then counts as not found. An empty name
  // still yields a path, since the prefix is added regardless.
  std::string path;
  if (std::strcmp(category, "ptcl") == 0) path = std::string("ptcl\\") + name;
  if (std::strcmp(category, "image") == 0) path = std::string("img\\") + name;
  // The NUL counts: a path of 127 characters needs a capacity of 128. On refusal the destination
  // is left untouched.
  if (path.empty() || path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

// Script arguments are 32-bit words, so a float travels as its bit pattern: 2.5f becomes
// 0x40200000, not 2.
uint32_t ParticleFloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

class ParticleNativeCalls : public ::testing::Test {
 protected:
  ParticleNativeCalls() {
    g_particle_seen = &seen;
    // Has to come before the task is created, or the factory would not build the recorder.
    tree.factory.Register(kTaskTypeParticle, MakeParticleRecorder);
    qn::SetScriptResourceResolver(ResolveParticleFiles);
    host = tree.NewHost();
    particles = tree.Create(0, kTaskTypeParticle, "particles");
  }
  ~ParticleNativeCalls() override {
    // The resolver and the list pointer are global and must not reach into the next test. Once
    // this has run, no particle message may be sent, because the recorder writes through the
    // pointer without testing it.
    qn::SetScriptResourceResolver(nullptr);
    g_particle_seen = nullptr;
  }
  qvrtest::SceneTaskTree::CallResult Call(uint32_t native, std::vector<uint32_t> args) {
    return tree.Call(host, native, std::move(args));
  }
  qnScriptVm& vm() { return tree.Vm(host); }

  std::vector<ParticleMessageSeen> seen;
  qvrtest::SceneTaskTree tree;
  int32_t host = -1;
  int32_t particles = -1;
};

TEST_F(ParticleNativeCalls, TheSetUpBlockIsBuiltByteForByte) {
  ASSERT_GT(particles, 0);
  vm().WriteText(100, "snow");
  vm().WriteText(200, "flake");
  std::vector<uint32_t> words(32);
  // 0.0, 0.5 and so on up to 15.5: distinct values, so a shifted or swapped word shows.
  for (uint32_t i = 0; i < 32; ++i) words[i] = ParticleFloatWord(0.5f * static_cast<float>(i));
  ASSERT_TRUE(vm().WriteRange(400, words.data(), 128));
  const auto r = Call(271, {uint32_t(particles), 100, 200, 77, ParticleFloatWord(2.5f), 400});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 1u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, kParticleMsgLoad);
  // 128 bytes of script path, 128 of picture path, 4 of count, 4 of depth and 128 of words make
  // 392. Starting from zeros also demands that the unused rest of both path fields is zero.
  std::vector<uint8_t> want(392, 0);
  std::memcpy(want.data(), "ptcl\\snow", 9);
  std::memcpy(want.data() + 128, "img\\flake", 9);
  const uint32_t count = 77;
  const float depth = 2.5f;
  std::memcpy(want.data() + 256, &count, 4);
  std::memcpy(want.data() + 260, &depth, 4);
  std::memcpy(want.data() + 264, words.data(), 128);
  EXPECT_EQ(seen[0].bytes, want);
}

TEST_F(ParticleNativeCalls, APathTooLongForItsFieldIsRefusedAndTheAnswerStaysOne) {
  const std::string fits(127 - 5, 'a');  // "ptcl\" + 122 = 127 bytes and the NUL
  const std::string too_long(123, 'a');  // 128 bytes: no room for the NUL
  struct Case {
    std::string script, picture;
    bool sent;
  } cases[] = {
      {fits, "p", true},
      {too_long, "p", false},
      {"s", std::string(128 - 4, 'b'), false},  // "img\" + 124
      {"s", std::string(127 - 4, 'b'), true},
      {"s", "", true},  // no picture
  };
  for (const Case& c : cases) {
    seen.clear();
    vm().WriteText(100, c.script.c_str());
    // At 1000 and not 200: a script name of 123 characters placed at 100 runs to 223 with its NUL
    // and would overlap.
    vm().WriteText(1000, c.picture.c_str());
    const auto r = Call(271, {uint32_t(particles), 100, 1000, 1, 0, 400});
    // The result is 1 for refused paths too, so the number of messages is what tells the cases
    // apart.
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(seen.size(), c.sent ? 1u : 0u) << c.script.size() << " " << c.picture.size();
    if (c.sent && seen.size() == 1) {
      // Both paths must end inside their own 128-byte field, also at the full length of 127.
      EXPECT_NE(std::memchr(seen[0].bytes.data(), 0, 128), nullptr);
      EXPECT_NE(std::memchr(seen[0].bytes.data() + 128, 0, 128), nullptr);
    }
  }
}

TEST_F(ParticleNativeCalls, EachNativeSendsItsMessage) {
  g_particle_running = 1;
  EXPECT_EQ(Call(272, {uint32_t(particles)}).run_code, qn::kScriptContinue);
  EXPECT_EQ(Call(273, {uint32_t(particles)}).run_code, qn::kScriptContinue);
  EXPECT_EQ(Call(274, {uint32_t(particles)}).result, 1u);
  EXPECT_EQ(Call(426, {uint32_t(particles), 300}).run_code, qn::kScriptContinue);
  EXPECT_EQ(Call(427, {uint32_t(particles), 12}).run_code, qn::kScriptContinue);
  std::vector<uint32_t> words(32, 0x01020304);
  ASSERT_TRUE(vm().WriteRange(400, words.data(), 128));
  EXPECT_EQ(Call(275, {uint32_t(particles), 400}).run_code, qn::kScriptContinue);
  // Fatal, since the checks below index six entries in the order of the calls above.
  ASSERT_EQ(seen.size(), 6u);
  const qnTaskMessageType types[] = {kParticleMsgStart, kParticleMsgStop,   kParticleMsgRunning,
                                     kParticleMsgAlpha, kParticleMsgTarget, kParticleMsgUserWords};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i].type, types[i]) << i;
  EXPECT_EQ(seen[3].p2, 300);
  EXPECT_EQ(seen[4].p2, 12);
  EXPECT_EQ(seen[5].bytes, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(words.data()),
                                                reinterpret_cast<uint8_t*>(words.data()) + 128));
  g_particle_running = 0;
}

TEST_F(ParticleNativeCalls, WithoutTheTaskNothingHappensAndLoadStillAnswersOne) {
  vm().WriteText(100, "snow");
  EXPECT_EQ(Call(271, {999, 100, 0, 1, 0, 400}).result, 1u);
  EXPECT_EQ(Call(274, {999}).result, 0u);
  // Words that do not lie in the script's memory are not sent.
  EXPECT_EQ(Call(275, {uint32_t(particles), 0xFFFFFFF0u}).run_code, qn::kScriptContinue);
  // Covers the three calls together. In the last, 0xFFFFFFF0 + 128 wraps to 0x70 in 32 bits, so a
  // range check that looked at the wrapped end alone would accept it.
  EXPECT_TRUE(seen.empty());
}

}  // namespace
