/*
 * Checks how a DDE link registers items, accepts conversations, and asks a peer for data. Loopback
 * leads a link back to the instance in this process, PeerItems plays a foreign server with fixed
 * bytes, and the socket test sends real requests through the local socket to the server's thread.
 * Only one link can be ready at a time, so a test that needs a second one lets the first go out of
 * scope. The objects that provide items are made after the link and deleted before it.
 */
#include "core/dde_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/shared_buffer.h"
#include "core/sys_info.h"
#include "platform/dde/dde_socket.h"
#include "platform/dde/dde_wire.h"
#include "tests/support/dde_raw_peer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// A transport that answers in the same process, for the link's own logic.
class Loopback : public qnDdeTransport {
 public:
  bool Publish(const std::string&) override { return true; }
  bool Open(const std::string& service, const std::string& topic) override {
    // Looked up at Open and not in the constructor, because the transport is made before the link
    // that owns it.
    peer_ = qnDdeLink::Instance();
    return peer_ && peer_->AnswerConnect(service, topic);
  }
  // Fetch fails until Open has found a peer, and asks under the fixed topic whatever topic Open
  // was given.
  bool Fetch(const std::string& item, std::string& data) override {
    return peer_ && peer_->AnswerRequest(kDdeTopic, item, data);
  }

 private:
  qnDdeLink* peer_ = nullptr;
};

// Hands over one byte from the shared allocator without a terminator; the length alone says where
// the data ends. The two providers differ in their digit, which shows later which of them was
// called.
int FirstProvider(void*, const char*, void** data, uint32_t* length) {
  *data = qn::AllocSharedBuffer(1);
  static_cast<char*>(*data)[0] = '1';
  *length = 1;
  return 1;
}
int SecondProvider(void*, const char*, void** data, uint32_t* length) {
  *data = qn::AllocSharedBuffer(1);
  static_cast<char*>(*data)[0] = '2';
  *length = 1;
  return 1;
}

// Follows one link through its life: items may be added before the service is published, connects
// are accepted only after it, and both registrations return 0 when repeated.
TEST(DdeLinkTest, ItemsServicesAndConnectsFollowTheRules) {
  qnDdeLink link(std::make_unique<Loopback>());
  ASSERT_TRUE(link.IsReady());
  EXPECT_EQ(link.AddItem(FirstProvider, nullptr, "item"), 1);
  EXPECT_EQ(link.AddItem(SecondProvider, nullptr, "item"), 0) << "a name registers once";
  EXPECT_EQ(link.AddItem(SecondProvider, nullptr, "ITEM"), 1) << "names compare exactly";

  EXPECT_FALSE(link.AnswerConnect(kDdeService, kDdeTopic)) << "no service published yet";
  EXPECT_EQ(link.RegisterServer(), 1);
  EXPECT_EQ(link.RegisterServer(), 0);
  struct Case {
    const char* service;
    const char* topic;
    bool accepted;
  };
  // Service and topic must both match, letter case included; one right name is not enough.
  for (const Case& c : {Case{"QNDDE_SERVER", "QNDDE_TOPIC", true}, Case{"QNDDE_SERVER", "OTHER", false},
                        Case{"OTHER", "QNDDE_TOPIC", false}, Case{"qndde_server", "QNDDE_TOPIC", false}}) {
    EXPECT_EQ(link.AnswerConnect(c.service, c.topic), c.accepted) << c.service << " " << c.topic;
  }
  std::string data;
  ASSERT_TRUE(link.AnswerRequest(kDdeTopic, "item", data));
  EXPECT_EQ(data, "1") << "the first provider is kept";
  // A request names its topic again, and a wrong one is refused even for an item that exists.
  EXPECT_FALSE(link.AnswerRequest("OTHER", "item", data));
  EXPECT_FALSE(link.AnswerRequest(kDdeTopic, "missing", data));

  // The transport would lead the link back to itself, so the refusal has to come from the link
  // once it serves.
  EXPECT_EQ(link.Connect(), 0) << "the serving process does not connect to itself";
}

// The first link keeps its place while it lives. The second can be made, but its calls return 0
// and change nothing for the first.
TEST(DdeLinkTest, SecondLinkIsNotReady) {
  qnDdeLink first(std::make_unique<Loopback>());
  qnDdeLink second(std::make_unique<Loopback>());
  EXPECT_TRUE(first.IsReady());
  EXPECT_FALSE(second.IsReady());
  EXPECT_EQ(second.AddItem(FirstProvider, nullptr, "x"), 0);
  EXPECT_EQ(second.RegisterServer(), 0);
  EXPECT_EQ(second.Connect(), 0);
}

// Another process's items, as fixed bytes.
class PeerItems : public qnDdeTransport {
 public:
  explicit PeerItems(std::map<std::string, std::string> items) : items_(std::move(items)) {}
  bool Publish(const std::string&) override { return true; }
  bool Open(const std::string&, const std::string&) override { return true; }
  // An unknown name returns false and leaves data untouched, as a server without the item would
  // refuse it.
  bool Fetch(const std::string& item, std::string& data) override {
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    data = it->second;
    return true;
  }

 private:
  std::map<std::string, std::string> items_;
};

// Copies the four bytes in the machine's own order, the form in which the counts travel between
// processes on one computer.
std::string Word32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(DdeLinkTest, ClientRequestRespectsCapacity) {
  // The length 5 is given because a string made from the literal alone would stop at the first
  // zero byte; the item's two closing zeros belong to it.
  qnDdeLink link(std::make_unique<PeerItems>(std::map<std::string, std::string>{{"text", std::string("8.1\0\0", 5)}}));
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(link.Request(small, "text", sizeof(small)), 0) << "no conversation yet";
  ASSERT_EQ(link.Connect(), 1);
  // The size is compared before anything is copied, so an item that is too long leaves the buffer
  // as it was and is not cut.
  EXPECT_EQ(link.Request(small, "text", sizeof(small)), 0) << "five bytes do not fit four";
  EXPECT_EQ(small[0], 'x') << "nothing copied";
  char text[8] = {};
  EXPECT_EQ(link.Request(text, "text", sizeof(text)), 1);
  EXPECT_STREQ(text, "8.1");
}

TEST(DdeLinkTest, PeerCountsAreBounded) {
  const std::string caps(212, '\0'), id(1068, '\0'), mode(16, '\0');
  // A mode takes 16 bytes, so the count 2 fits the 32 bytes of qnDXCaps_Display. The contents are
  // zero, as only counts and sizes matter here.
  std::map<std::string, std::string> items{{"qnDXCaps_D3DCAPS", caps},      {"qnDXCaps_IDENTIFIER", id},
                                           {"qnDXCaps_DispNum", Word32(2)}, {"qnDXCaps_Display", mode + mode},
                                           {"qnDXCaps_DispNow", mode},      {"qnDXCaps_AudioNum", Word32(0)}};
  {
    // The inner block ends this link's life before the next one is made, which would otherwise not
    // be ready.
    qnDdeLink link(std::make_unique<PeerItems>(items));
    ASSERT_EQ(link.Connect(), 1);
    qnDXCaps local{std::unique_ptr<qnDeviceProbe>(new qvrtest::FakeDeviceProbe)};
    EXPECT_EQ(local.FetchFromDdePeer(), 1);
    EXPECT_EQ(local.display_modes().size(), 2u);
  }
  // The product is 0x200000000, whose low 32 bits are 0. A size check in 32 bits would see nothing
  // to compare, so the count itself has to be bounded; the fetch must fail and leave no modes
  // behind.
  items["qnDXCaps_DispNum"] = Word32(0x20000000);  // x 16 would wrap 32 bits
  qnDdeLink link(std::make_unique<PeerItems>(items));
  ASSERT_EQ(link.Connect(), 1);
  qnDXCaps local{std::unique_ptr<qnDeviceProbe>(new qvrtest::FakeDeviceProbe)};
  EXPECT_EQ(local.FetchFromDdePeer(), 0);
  EXPECT_TRUE(local.display_modes().empty());
}

// Making a qnDXCaps registers its items with the link and deleting it removes them. A provider
// left behind would be called with a pointer to an object that no longer exists.
TEST(DdeLinkTest, ObjectGoneTakesItsItemsWithIt) {
  qnDdeLink link(std::make_unique<Loopback>());
  link.RegisterServer();
  std::string data;
  {
    qnDXCaps caps{std::unique_ptr<qnDeviceProbe>(qvrtest::FakeDeviceProbe::Typical())};
    ASSERT_TRUE(link.AnswerRequest(kDdeTopic, "qnDXCaps_DispNum", data));
  }
  EXPECT_FALSE(link.AnswerRequest(kDdeTopic, "qnDXCaps_DispNum", data)) << "no provider of a deleted object is called";
}

// How long the test's client waits for an answer. The answers come from the
// server's thread in this process, and a request for the processor record
// also waits for the clock-measuring thread: on a loaded machine either may
// wait seconds for a core. The client's time-out is not what this test
// checks, so its bound is the test's own, far above any answer's time.
constexpr int kAnswerLimitMs = 120000;

TEST(DdeLinkTest, RequestAnsweredOverTheSocket) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("HOME", dir.path());
  qnDdeLink link;  // the local socket
  ASSERT_TRUE(link.IsReady());
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(qvrtest::FakeSystemProbe::Typical())};
  auto* device = qvrtest::FakeDeviceProbe::Typical();
  // Set before qnDXCaps takes over the probe, so that the longer list is what it finds. Forty
  // modes of 16 bytes make the 640 bytes expected below.
  device->modes.assign(40, qnD3DDisplayMode{800, 600, 60, pf::Fmt::X8R8G8B8});
  qnDXCaps caps{std::unique_ptr<qnDeviceProbe>(device)};

  // The process id is part of the path, so the client looks for the socket of this very process.
  const std::string path = pf::DdeSocketPath(kDdeService, static_cast<long>(getpid()));
  ASSERT_FALSE(path.empty());
  // The link's answer to each connect, read off the socket: a refusal is an
  // answer, which a server that never answers does not give.
  struct Connect {
    const char* service;
    const char* topic;
    int answer;  // 1 accepted, 0 refused
  };
  for (const Connect& c : {Connect{kDdeService, "OTHER_TOPIC", 0}, Connect{"OTHER_SERVICE", kDdeTopic, 0},
                           Connect{kDdeService, kDdeTopic, 1}}) {
    // Each connect gets a socket of its own, which keeps a refusal from affecting the next case.
    const int fd = qvrtest::ConnectDdeSocket(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(qvrtest::SendDdeRequest(fd, pf::DdeRequestKind::kConnect, c.service, c.topic));
    EXPECT_EQ(qvrtest::NextDdeAnswerStatus(fd, kAnswerLimitMs), c.answer) << c.service << " " << c.topic;
    close(fd);
  }
  auto client = pf::DdeSocketClient::ConnectPath(path, kDdeService, kDdeTopic, kAnswerLimitMs);
  ASSERT_NE(client, nullptr);
  std::string data;
  ASSERT_TRUE(client->Request("QNCAPS_DDE_DXSTR", data));
  EXPECT_EQ(data, std::string("8.1\0\0", 5));
  ASSERT_TRUE(client->Request("qnDXCaps_Display", data));
  EXPECT_EQ(data.size(), 640u);
  ASSERT_TRUE(client->Request("QNCAPS_DDE_CPU", data));
  // The processor record goes over as raw memory, so it is compared byte by byte with the 320
  // bytes that the object holds.
  EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(&info.GetCpuInfo()), 320));
  EXPECT_FALSE(client->Request("no such item", data));
  // That refusal was the server's answer, not a lost one: the conversation
  // goes on in step.
  ASSERT_TRUE(client->Request("QNCAPS_DDE_DXSTR", data));
  EXPECT_EQ(data, std::string("8.1\0\0", 5));
}

// A packet is read as a kind byte followed by two names, each behind a one-byte length. What is
// encoded must parse back to the same names.
TEST(DdeLinkTest, RequestWireFormat) {
  pf::DdeRequest in{pf::DdeRequestKind::kRequest, "QNDDE_TOPIC", "QNCAPS_DDE_CPU"};
  std::string packet;
  ASSERT_TRUE(pf::EncodeDdeRequest(in, packet));
  pf::DdeRequest out;
  ASSERT_TRUE(pf::ParseDdeRequest(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), out));
  EXPECT_EQ(out.first, in.first);
  EXPECT_EQ(out.second, in.second);
  // Truncated, over-long, trailing bytes, unknown kind, a NUL inside a name.
  for (const std::string& bad : {packet.substr(0, packet.size() - 1), packet + "x",
                                 std::string("\x03\x01"
                                             "a\x01"
                                             "b",
                                             5),
                                 std::string("\x02\x02"
                                             "a\0\x01"
                                             "b",
                                             6),
                                 std::string("\x02\x09"
                                             "a\x01"
                                             "b",
                                             5)}) {
    // The whole packet has to be used up exactly: a length of 9 with three bytes left, a missing
    // last byte and an extra one are all refused. The broken literals carry their lengths, as one
    // contains a zero byte.
    EXPECT_FALSE(pf::ParseDdeRequest(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), out));
  }
  // A length byte reaches 255 at most, so a name of 256 bytes is refused and not shortened.
  EXPECT_FALSE(pf::EncodeDdeRequest({pf::DdeRequestKind::kRequest, std::string(256, 'a'), "b"}, packet));
}

}  // namespace
