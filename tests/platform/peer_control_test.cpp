// The peer layer's control messages and enumeration datagrams: what is
// written is read back, and anything but one whole message is refused.
#include <gtest/gtest.h>

#include <vector>

#include "platform/peer/peer_address.h"
#include "platform/peer/peer_control.h"

namespace {

pf::PeerControl Welcome(size_t members) {
  pf::PeerControl m(pf::PeerControlType::kWelcome);
  m.id = 7;
  m.host_id = 1;
  m.highest_id = 7;
  for (size_t i = 0; i < members; ++i) m.members.push_back({static_cast<uint32_t>(i + 2), 0x7F000001, 2302});
  return m;
}

TEST(PeerControl, EveryMessageReadsBackAsWritten) {
  pf::PeerControl join(pf::PeerControlType::kJoin);
  join.application[3] = 9;
  pf::PeerControl hello(pf::PeerControlType::kHello);
  hello.application[15] = 1;
  // A hello needs an id other than 0, because the parser refuses one from id 0. Four different
  // bytes also show up a wrong byte order on one side.
  hello.id = 0x01020304;
  pf::PeerControl announce(pf::PeerControlType::kAnnounce);
  announce.id = 5;
  pf::PeerControl ack(pf::PeerControlType::kHelloAck);
  ack.id = 6;
  // Welcomes with no members and with three test the variable tail at its empty end and over
  // several entries.
  for (const pf::PeerControl& m :
       {join, Welcome(0), Welcome(3), pf::PeerControl(pf::PeerControlType::kRefuse), hello, announce, ack}) {
    const std::vector<uint8_t> bytes = pf::EncodePeerControl(m);
    pf::PeerControl back;
    ASSERT_TRUE(pf::ParsePeerControl(bytes.data(), bytes.size(), back)) << int(m.type);
    EXPECT_EQ(back.type, m.type);
    EXPECT_EQ(back.application, m.application);
    EXPECT_EQ(back.id, m.id);
    EXPECT_EQ(back.host_id, m.host_id);
    // Asserted, not expected, because the loop below indexes the parsed list by the written list's
    // size.
    ASSERT_EQ(back.members.size(), m.members.size());
    for (size_t i = 0; i < m.members.size(); ++i) {
      EXPECT_EQ(back.members[i].id, m.members[i].id);
      EXPECT_EQ(back.members[i].ipv4, m.members[i].ipv4);
      EXPECT_EQ(back.members[i].port, m.members[i].port);
    }
  }
  // The welcome's layout, byte for byte: type, three ids, count, members.
  const std::vector<uint8_t> bytes = pf::EncodePeerControl(Welcome(1));
  // Numbers go out low byte first: 0x7F000001 becomes 1, 0, 0, 0x7F, and 2302 (0x08FE) becomes
  // 0xFE, 0x08. The head is 1 + 3 * 4 + 1 = 14 bytes and a member is 4 + 4 + 2 = 10, so this
  // welcome has 24.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 7, 0, 0, 0, 1, 0, 0,    0,    7,   0, 0, 0, 1,  //
                                         2, 0, 0, 0, 1, 0, 0, 0x7F, 0xFE, 0x08}));
}

TEST(PeerControl, BrokenMessagesAreRefused) {
  const std::vector<uint8_t> welcome = pf::EncodePeerControl(Welcome(2));
  std::vector<uint8_t> cut(welcome.begin(), welcome.end() - 1);
  std::vector<uint8_t> longer = welcome;
  longer.push_back(0);
  std::vector<uint8_t> count_lies = welcome;
  // The count sits after the type byte and three four-byte ids, 1 + 12 = 13. Two members make 34
  // bytes where three would need 44.
  count_lies[13] = 3;  // says three members, carries two
  std::vector<uint8_t> too_many = pf::EncodePeerControl(Welcome(0));
  too_many[13] = pf::kPeerMaxPlayers;
  pf::PeerControl zero_hello(pf::PeerControlType::kHello);
  const std::vector<uint8_t> hello_of_zero = pf::EncodePeerControl(zero_hello);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown type", {9, 0, 0, 0, 1}},
      {"type 0", {0}},
      {"cut welcome", cut},
      {"trailing byte", longer},
      {"member count beyond the bytes", count_lies},
      {"more members than a session holds", too_many},
      {"hello from id 0", hello_of_zero},
      {"join without the application", {1, 1, 2, 3}},
  };
  // The empty case may pass a null pointer with size 0, so the parser has to look at the size
  // before it reads the type.
  for (const Case& c : cases) {
    pf::PeerControl out;
    EXPECT_FALSE(pf::ParsePeerControl(c.bytes.data(), c.bytes.size(), out)) << c.what;
  }
}

TEST(PeerControl, EnumerationDatagramsAreToldApartByTheirMark) {
  std::array<uint8_t, 16> application{};
  application[0] = 0xAB;
  std::vector<uint8_t> query = pf::EncodePeerEnum(pf::PeerEnumKind::kQuery, application);
  ASSERT_EQ(query.size(), pf::kPeerEnumDatagramSize);
  pf::PeerEnumKind kind;
  std::array<uint8_t, 16> back{};
  ASSERT_TRUE(pf::ParsePeerEnum(query.data(), query.size(), kind, back));
  EXPECT_EQ(kind, pf::PeerEnumKind::kQuery);
  EXPECT_EQ(back, application);
  std::vector<uint8_t> marked_wrong = query;
  // One flipped bit in the first byte is enough to spoil the mark.
  marked_wrong[0] ^= 1;
  std::vector<uint8_t> bad_kind = query;
  // The kind is the byte at offset 4, and 3 is not one of the kinds the parser accepts.
  bad_kind[4] = 3;
  std::vector<uint8_t> cut(query.begin(), query.end() - 1);
  for (const auto& bytes : {marked_wrong, bad_kind, cut})
    EXPECT_FALSE(pf::ParsePeerEnum(bytes.data(), bytes.size(), kind, back));
}

TEST(PeerAddressText, HostTextsWithAndWithoutAPort) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ipv4;
    uint16_t port;
    bool has_port;
  } cases[] = {
      {"127.0.0.1", true, 0x7F000001, 0, false},
      {"192.168.0.1:2302", true, 0xC0A80001, 2302, true},
      {"10.0.0.255:0", true, 0x0A0000FF, 0, true},
      {"256.0.0.1", false, 0, 0, false},
      {"1.2.3", false, 0, 0, false},
      {"1.2.3.4.5", false, 0, 0, false},
      {"1.2.3.4:65536", false, 0, 0, false},
      {"1.2.3.4:", false, 0, 0, false},
      {"host.example", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    bool has_port = false;
    ASSERT_EQ(pf::ParsePeerHostText(c.text, ipv4, port, has_port), c.ok) << c.text;
    // For a refused text the return value is the whole result; what the outputs hold then is not
    // checked.
    if (!c.ok) continue;
    EXPECT_EQ(ipv4, c.ipv4) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
    EXPECT_EQ(has_port, c.has_port) << c.text;
  }
  EXPECT_EQ(pf::PeerIpv4Text(0xC0A80001), "192.168.0.1");
}

}  // namespace
