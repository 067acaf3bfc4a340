// A network task joined to a host that floods it with everything a host can
// send (hostile_host.h), over real UDP on 127.0.0.1, with the test thread as
// its game loop.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/network_task.h"
#include "platform/peer/peer.h"
#include "task/network_messages.h"
#include "tests/net/hostile_host.h"
#include "tests/support/wire_message.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVR_FLOOD_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QVR_FLOOD_TEST_ASAN 1
#endif
#ifdef QVR_FLOOD_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using qn::qnTaskNetwork;

// The bytes the program's heap holds now, whichever allocator serves it.
size_t HeapBytesInUse() {
#ifdef QVR_FLOOD_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

uint32_t FloodTestTick() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::unique_ptr<pf::Peer> MakeFloodedPeer() {
  pf::PeerOptions options;
  options.enum_interval_ms = 100;
  options.enum_tries = 50;
  return pf::CreateUdpPeer(options);
}

// The joined copy: its task, and what the game loop polled of it.
class FloodedCopy {
 public:
  FloodedCopy() : task_(60, 5, "NET", nullptr, qn::qnPeerSession::Environment{MakeFloodedPeer, FloodTestTick}) {}

  intptr_t Ask(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    qnTaskMessage msg{task_.id(), 0, type, p1, p2, 0};
    intptr_t out = 0;
    task_.Deliver(&msg, &out);
    return out;
  }
  // One frame of the game loop; a game that keeps up takes every event.
  void Frame(bool poll) {
    task_.Update(0, 0);
    qnNetEventRecord record{};
    for (int i = 0; poll && i < 100000 && Ask(kNetMsgPoll, 0, TaskParam(&record)); ++i) {
      if (record.label == kNetLabelPlayerLeft) host_left_ = true;
      Ask(kNetMsgDrop);
    }
  }
  // Finds the host and joins it; the hostile host welcomes at once.
  bool Join(const qvrtest::HostileHost& hostile) {
    const std::string name = "127.0.0.1:" + std::to_string(hostile.port());
    Ask(kNetMsgSetHostName, 0, TaskParam(name.c_str()));
    if (Ask(kNetMsgEnumerate) != 1) return false;
    for (int i = 0; i < 1000 && Ask(kNetMsgHasHost) != 1; ++i) Sleep();
    if (Ask(kNetMsgConnect) != 1) return false;
    for (int i = 0; i < 1000 && !hostile.welcomed(); ++i) Sleep();
    return hostile.welcomed();
  }
  bool host_left() const { return host_left_; }
  qnTaskNetwork& task() { return task_; }

 private:
  void Sleep() {
    task_.Update(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  qnTaskNetwork task_;
  bool host_left_ = false;
};

// A host whose datagrams lose fragments fills what the transport holds for
// its link; the transport then takes nothing more from it, while the link
// stays up. The joined copy drops the link and hears its host leave.
TEST(HostileHostFlood, ALinkThatHoldsTooManyIncompleteDatagramsIsDropped) {
  qvrtest::HostileHost hostile(qvrtest::kFloodCutFragments);
  ASSERT_TRUE(hostile.made());
  FloodedCopy copy;
  ASSERT_TRUE(copy.Join(hostile));
  hostile.SetFlooding(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!copy.host_left() && std::chrono::steady_clock::now() < end) {
    copy.Frame(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(copy.host_left());
}

// Whatever else the host sends, and whether the game polls or not, the
// joined copy's heap stays within what its bounds allow: the event list
// (16 MiB), what the transport holds for the link (4 MiB) and what the peer
// holds before its handler runs (4 MiB), with a little room for the rest.
// (Large datagrams that lose fragments end the link, as above, and with it
// the flood.)
constexpr uint32_t kSustainedFlood =
    qvrtest::kFloodEverything & ~(qvrtest::kFloodCutFragments | qvrtest::kFloodLargePackets);

TEST(HostileHostFlood, TheHeapStaysBoundedWhateverTheHostSends) {
  constexpr size_t kBound = 32u << 20;
  // The flood lasts until the host has sent half as much again as the bound:
  // memory held in step with it would pass the bound. On a busy machine the
  // loopback drops datagrams too, and reliable ones behind a lost one fill
  // what the transport holds until the link is dropped as stuck; the flood
  // then goes on through a new copy and a new link, until their sum is
  // reached, so that what a dropped link left behind would add up as well.
  constexpr uint64_t kFloodBytes = kBound + kBound / 2;
  for (const bool poll : {true, false}) {
    SCOPED_TRACE(poll ? "the game polls" : "the game never polls");
    const size_t before = HeapBytesInUse();
    size_t peak = before;
    uint64_t sent = 0;
    int links = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (sent < kFloodBytes && std::chrono::steady_clock::now() < end) {
      qvrtest::HostileHost hostile(kSustainedFlood);
      ASSERT_TRUE(hostile.made());
      FloodedCopy copy;
      ASSERT_TRUE(copy.Join(hostile));
      ++links;
      hostile.SetFlooding(true);
      while (sent + hostile.bytes_sent() < kFloodBytes && !hostile.joiner_left() &&
             std::chrono::steady_clock::now() < end) {
        copy.Frame(poll);
        peak = std::max(peak, HeapBytesInUse());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
      hostile.SetFlooding(false);
      sent += hostile.bytes_sent();
    }
    EXPECT_GE(sent, kFloodBytes) << "through " << links << " link(s) in two minutes";
    EXPECT_LT(peak - before, kBound) << "after " << sent << " bytes through " << links << " link(s)";
  }
}

}  // namespace
