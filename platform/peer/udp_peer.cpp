// The peer session on ENet. One ENet host (one UDP socket) per peer; every
// member links to every other one. Control messages (peer_control.h) travel
// on the reliable channel, the caller's datagrams unreliable and
// unsequenced on the other. ENet is not thread-safe, so the service thread
// alone touches the ENet host once it runs: callers post commands to it, and
// read the roster (ids and addresses) under the peer's mutex, which the
// service thread never holds while it calls the handler.
#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/peer/peer.h"
#include "platform/peer/peer_control.h"
#include "platform/peer/peer_local_address.h"

namespace pf {
namespace {

constexpr uint8_t kControlChannel = 0;
constexpr uint8_t kDataChannel = 1;
constexpr size_t kChannels = 2;
// Link slots: every player, and a few joiners being admitted or refused.
constexpr size_t kMaxLinks = kPeerMaxPlayers + 8;
// Datagrams posted by callers and not yet handed to ENet, each counted with
// its record, so that many tiny ones (acknowledgements) are bounded too.
constexpr size_t kMaxPostedBytes = 64u << 20;
// What one link may hold in datagrams that are incomplete or wait for an
// earlier one, before the transport refuses its every further message.
constexpr size_t kMaxWaitingBytes = 4 * kPeerMaxDatagram;
// Received events held before the handler is called: beyond this the
// handler takes them at once rather than after the whole service pass.
constexpr size_t kMaxHeldBytes = 4 * kPeerMaxDatagram;
// The longest the service thread sleeps: the transport's own timers (pings,
// resends, time-outs) run at least this often. A posted command or a
// datagram wakes it at once.
constexpr int kServiceWaitMs = 5;

using Clock = std::chrono::steady_clock;

void InitializeEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

uint32_t HostOrder(const ENetAddress& a) { return ntohl(a.host); }

ENetAddress MakeAddress(uint32_t ipv4, uint16_t port) {
  ENetAddress a{};
  a.host = htonl(ipv4);
  a.port = port;
  return a;
}

// A handler event with its bytes owned, kept until the service thread may
// call the handler.
struct HeldEvent {
  explicit HeldEvent(PeerEvent::Kind what, uint32_t who = 0, bool is_local = false, bool succeeded = false)
      : kind(what), player(who), local(is_local), ok(succeeded) {}
  PeerEvent::Kind kind;
  uint32_t player = 0;
  bool local = false;
  bool ok = false;
  PeerAddress host_address;
  PeerAddress device_address;
  std::vector<uint8_t> data;
};

struct Link {
  enum class Role : uint8_t { kIncoming, kToHost, kToMember };
  Role role = Role::kIncoming;
  uint32_t id = 0;          // the player at the other end, once known
  bool admitted = false;    // its player is in the roster
  uint32_t claimed_id = 0;  // an incoming hello waiting for the host's announcement
  Clock::time_point up_since = Clock::now();
};

struct Posted {
  enum class Kind : uint8_t { kSend, kConnect, kEnumerate };
  Kind kind = Kind::kSend;
  uint32_t player = 0;
  std::vector<uint8_t> bytes;
  std::vector<ENetAddress> targets;
  PeerAppDesc desc;    // connect, enumerate
  PeerAddress device;  // enumerate
};

struct RosterEntry {
  uint32_t ipv4 = 0;
  uint16_t port = 0;
};

class UdpPeer;
// The peer whose service thread is inside ENet, for the raw-datagram hook.
thread_local UdpPeer* t_serving = nullptr;

class UdpPeer final : public Peer {
 public:
  explicit UdpPeer(const PeerOptions& options) : options_(options) { InitializeEnetOnce(); }
  // Leaves politely but raises nothing: whoever owned the handler is going.
  ~UdpPeer() override {
    Stop(true, false);
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  bool Initialize(PeerHandler handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (host_) return false;
    handler_ = std::move(handler);
    return true;
  }

  bool Host(const PeerAppDesc& desc, const PeerAddress& device) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (host_ || !handler_ || device.service_provider() != PeerProvider::kTcpIp) return false;
    uint16_t port = 0;
    if (PeerAddressPort(device, port)) {
      host_ = CreateHost(port);
    } else {
      for (uint32_t p = kPeerFirstPort; p <= kPeerLastPort && !host_; ++p) host_ = CreateHost(static_cast<uint16_t>(p));
    }
    if (!host_) return false;
    desc_ = desc;
    is_host_ = true;
    own_id_ = host_id_ = highest_id_ = 1;
    Hold(HeldEvent(PeerEvent::Kind::kCreatePlayer, own_id_, true));
    StartService();
    return true;
  }

  bool EnumHosts(const PeerAppDesc& desc, const PeerAddress& host, const PeerAddress& device) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handler_ || own_id_ != 0 || host.service_provider() != PeerProvider::kTcpIp ||
        device.service_provider() != PeerProvider::kTcpIp)
      return false;
    std::string text;
    host.GetComponent(kPeerHostNameComponent, text);
    Posted post;
    post.kind = Posted::Kind::kEnumerate;
    uint32_t ipv4 = 0xFFFFFFFF;  // no name: the local network
    uint16_t port = 0;
    bool has_port = false;
    if (!text.empty() && !ParsePeerHostText(text, ipv4, port, has_port)) return false;
    if (!has_port && PeerAddressPort(host, port)) has_port = true;
    if (has_port) {
      post.targets.push_back(MakeAddress(ipv4, port));
    } else {
      for (uint32_t p = kPeerFirstPort; p <= kPeerLastPort; ++p)
        post.targets.push_back(MakeAddress(ipv4, static_cast<uint16_t>(p)));
    }
    if (!EnsureHost(device)) return false;
    post.desc = desc;
    post.device = device;
    commands_.push_back(std::move(post));
    Wake();
    return true;
  }

  bool Connect(const PeerAppDesc& desc, const PeerAddress& host, const PeerAddress& device) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handler_ || own_id_ != 0 || host.service_provider() != PeerProvider::kTcpIp) return false;
    std::string text;
    uint32_t ipv4 = 0;
    uint16_t port = kPeerFirstPort;
    bool has_port = false;
    if (!host.GetComponent(kPeerHostNameComponent, text) || !ParsePeerHostText(text, ipv4, port, has_port))
      return false;
    if (!has_port && !PeerAddressPort(host, port)) port = kPeerFirstPort;
    if (!EnsureHost(device)) return false;
    Posted post;
    post.kind = Posted::Kind::kConnect;
    post.desc = desc;
    post.targets.push_back(MakeAddress(ipv4, port));
    commands_.push_back(std::move(post));
    Wake();
    return true;
  }

  bool SendTo(uint32_t player, const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!host_ || own_id_ == 0 || size > kPeerMaxDatagram || (size && !data)) return false;
    if (player != own_id_ && roster_.find(player) == roster_.end()) return false;
    const size_t cost = size + sizeof(Posted);
    if (posted_bytes_ + cost > kMaxPostedBytes) return false;
    Posted post;
    post.player = player;
    post.bytes.assign(data, data + size);
    posted_bytes_ += cost;
    commands_.push_back(std::move(post));
    Wake();
    return true;
  }

  bool GetPeerInfo(uint32_t player, PeerInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (player == 0) return false;
    if (player == own_id_) {
      info.local = true;
      return true;
    }
    if (roster_.find(player) == roster_.end()) return false;
    info.local = false;
    return true;
  }

  bool GetPeerAddress(uint32_t player, PeerAddress& address) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (player != 0 && player == own_id_) return LocalAddress(address);
    const auto it = roster_.find(player);
    if (it == roster_.end()) return false;
    address = PeerAddress();
    address.AddComponent(kPeerHostNameComponent, PeerIpv4Text(it->second.ipv4));
    address.AddComponent(kPeerPortComponent, std::to_string(it->second.port));
    return true;
  }

  bool GetLocalHostAddresses(std::vector<PeerAddress>& addresses) override {
    std::lock_guard<std::mutex> lock(mutex_);
    PeerAddress address;
    if (!LocalAddress(address)) return false;
    addresses.assign(1, address);
    return true;
  }

  void Close() override { Stop(true, true); }
  void Abandon() override { Stop(false, false); }

  // The raw-datagram hook: enumeration datagrams are answered or taken here;
  // everything else goes on to ENet.
  int OnRawDatagram(const ENetAddress& from, const uint8_t* data, size_t size) {
    PeerEnumKind kind;
    std::array<uint8_t, 16> application;
    if (!ParsePeerEnum(data, size, kind, application)) return 0;
    if (application != desc_.application) return 1;
    if (kind == PeerEnumKind::kQuery && is_host_) {
      const std::vector<uint8_t> answer = EncodePeerEnum(PeerEnumKind::kAnswer, desc_.application);
      ENetBuffer buffer{};
      buffer.data = const_cast<uint8_t*>(answer.data());
      buffer.dataLength = answer.size();
      enet_socket_send(host_->socket, &from, &buffer, 1);
    } else if (kind == PeerEnumKind::kAnswer && enumerating_) {
      HeldEvent event(PeerEvent::Kind::kEnumHostsResponse);
      event.host_address.AddComponent(kPeerHostNameComponent, PeerIpv4Text(HostOrder(from)));
      event.host_address.AddComponent(kPeerPortComponent, std::to_string(from.port));
      event.device_address = enum_device_;
      Hold(std::move(event));
      EndEnumeration();
    }
    return 1;
  }

 private:
  static int Intercept(ENetHost* host, ENetEvent*) {
    return t_serving ? t_serving->OnRawDatagram(host->receivedAddress, host->receivedData, host->receivedDataLength)
                     : 0;
  }

  ENetHost* CreateHost(uint16_t port) {
    const ENetAddress address = MakeAddress(0, port);
    ENetHost* host = enet_host_create(&address, kMaxLinks, kChannels, 0, 0);
    if (!host) return nullptr;
    host->maximumPacketSize = kPeerMaxDatagram;
    host->maximumWaitingData = kMaxWaitingBytes;
    host->intercept = Intercept;
    enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
    bound_port_ = host->address.port;
    return host;
  }

  // A socket for enumerating and joining: the device address's port, or any.
  bool EnsureHost(const PeerAddress& device) {
    if (!host_) {
      uint16_t port = 0;
      PeerAddressPort(device, port);
      host_ = CreateHost(port);
      if (!host_) return false;
    }
    StartService();
    return true;
  }

  void StartService() {
    if (thread_.joinable()) return;
    if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
  }

  void Wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) {
      // The counter is full: the thread has wake-ups enough waiting.
    }
  }

  // Sleeps until a datagram or a posted command arrives, or the timers are due.
  void WaitForWork() {
    pollfd fds[2] = {{host_->socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, wake_fd_ >= 0 ? 2 : 1, kServiceWaitMs) > 0 && (fds[1].revents & POLLIN)) {
      uint64_t count = 0;
      if (read(wake_fd_, &count, sizeof count) < 0) count = 0;
    }
  }

  bool LocalAddress(PeerAddress& address) const {
    if (!host_) return false;
    address = PeerAddress();
    address.AddComponent(kPeerHostNameComponent, PeerIpv4Text(FirstLocalIpv4()));
    address.AddComponent(kPeerPortComponent, std::to_string(bound_port_));
    return true;
  }

  void Hold(HeldEvent event) {
    held_bytes_ += event.data.size();
    held_.push_back(std::move(event));
  }

  void Serve() {
    t_serving = this;
    while (!stop_.load()) {
      WaitForWork();
      RunPosted();
      ENetEvent event;
      int got = enet_host_service(host_, &event, 0);
      while (got > 0) {
        OnEnetEvent(event);
        if (held_bytes_ >= kMaxHeldBytes) Dispatch();
        got = enet_host_check_events(host_, &event);
      }
      DropStuckLinks();
      EnumerationTick();
      DropLinksThatNeverJoined();
      Dispatch();
    }
    if (polite_) {
      for (const auto& [link, state] : links_) enet_peer_disconnect_now(link, 0);
      enet_host_flush(host_);
    }
    t_serving = nullptr;
  }

  void Dispatch() {
    if (held_.empty()) return;
    std::vector<HeldEvent> events;
    events.swap(held_);
    held_bytes_ = 0;
    for (const HeldEvent& held : events) Raise(held);
  }

  void Raise(const HeldEvent& held) {
    PeerEvent event;
    event.kind = held.kind;
    event.player = held.player;
    event.local = held.local;
    event.ok = held.ok;
    event.host_address = held.host_address;
    event.device_address = held.device_address;
    event.data = held.data.data();
    event.size = held.data.size();
    handler_(event);
  }

  void RunPosted() {
    std::deque<Posted> posted;
    uint32_t own = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted.swap(commands_);
      posted_bytes_ = 0;
      own = own_id_;
    }
    for (Posted& post : posted) {
      switch (post.kind) {
        case Posted::Kind::kSend: SendNow(own, post); break;
        case Posted::Kind::kConnect:
          desc_ = post.desc;
          StartJoin(post.targets.front());
          break;
        case Posted::Kind::kEnumerate:
          desc_ = post.desc;
          enum_device_ = post.device;
          enum_targets_ = std::move(post.targets);
          enumerating_ = true;
          enum_tries_left_ = options_.enum_tries;
          enum_next_ = Clock::now();
          break;
      }
    }
  }

  void SendNow(uint32_t own, Posted& post) {
    if (post.player == own) {
      HeldEvent event(PeerEvent::Kind::kReceive, own);
      event.data = std::move(post.bytes);
      Hold(std::move(event));
      return;
    }
    const auto it = link_of_.find(post.player);
    if (it == link_of_.end()) return;
    ENetPacket* packet = enet_packet_create(post.bytes.data(), post.bytes.size(),
                                            ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (packet && enet_peer_send(it->second, kDataChannel, packet) != 0) enet_packet_destroy(packet);
  }

  void SendControl(ENetPeer* link, const PeerControl& message) {
    const std::vector<uint8_t> bytes = EncodePeerControl(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(link, kControlChannel, packet) != 0) enet_packet_destroy(packet);
  }

  void ConfigureLink(ENetPeer* link) {
    if (options_.link_timeout_ms) {
      enet_peer_timeout(link, 0, options_.link_timeout_ms, options_.link_timeout_ms);
      enet_peer_ping_interval(link, std::max<uint32_t>(options_.link_timeout_ms / 4, 1));
    }
  }

  ENetPeer* OpenLink(const ENetAddress& address, Link::Role role, uint32_t id) {
    ENetPeer* link = enet_host_connect(host_, &address, kChannels, 0);
    if (!link) return nullptr;
    ConfigureLink(link);
    Link state;
    state.role = role;
    state.id = id;
    links_[link] = state;
    return link;
  }

  // ---- joining ----

  void StartJoin(const ENetAddress& address) {
    if (joining_ || own_id_ != 0) return;
    joining_ = true;
    join_link_ = OpenLink(address, Link::Role::kToHost, 0);
    if (!join_link_) FailJoin();
  }

  void OnWelcome(ENetPeer* link, const PeerControl& m) {
    if (!joining_ || link != join_link_ || joined_host_id_ != 0) return;
    joined_host_id_ = m.host_id;
    highest_id_ = std::max({highest_id_, m.highest_id, m.id, m.host_id});
    welcome_id_ = m.id;
    links_[link].id = m.host_id;
    welcome_members_.clear();
    for (const PeerMember& member : m.members) {
      if (member.id == m.id || member.id == m.host_id) continue;
      if (!OpenLink(MakeAddress(member.ipv4, member.port), Link::Role::kToMember, member.id)) return FailJoin();
      awaiting_.insert(member.id);
      welcome_members_.push_back(member);
    }
    if (awaiting_.empty()) FinishJoin();
  }

  void OnHelloAck(const Link& state, const PeerControl& m) {
    if (!joining_ || state.role != Link::Role::kToMember || state.id != m.id) return;
    awaiting_.erase(m.id);
    if (awaiting_.empty() && joined_host_id_ != 0) FinishJoin();
  }

  void FinishJoin() {
    std::vector<uint32_t> ids;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      own_id_ = welcome_id_;
      host_id_ = joined_host_id_;
      for (auto& [link, state] : links_) {
        if (state.role == Link::Role::kIncoming || state.id == 0) continue;
        state.admitted = true;
        link_of_[state.id] = link;
        roster_[state.id] = RosterEntry{HostOrder(link->address), link->address.port};
        ids.push_back(state.id);
      }
    }
    std::sort(ids.begin(), ids.end());
    Hold(HeldEvent(PeerEvent::Kind::kCreatePlayer, own_id_, true));
    for (uint32_t id : ids) Hold(HeldEvent(PeerEvent::Kind::kCreatePlayer, id, false));
    HeldEvent done(PeerEvent::Kind::kConnectComplete);
    done.ok = true;
    Hold(std::move(done));
    joining_ = false;
    awaiting_.clear();
    welcome_members_.clear();
  }

  void FailJoin() {
    for (const auto& [link, state] : links_) enet_peer_disconnect_now(link, 0);
    links_.clear();
    awaiting_.clear();
    welcome_members_.clear();
    joining_ = false;
    join_link_ = nullptr;
    joined_host_id_ = welcome_id_ = 0;
    Hold(HeldEvent(PeerEvent::Kind::kConnectComplete, 0, false, false));
  }

  // ---- admitting ----

  void Admit(ENetPeer* link, Link& state, uint32_t id) {
    state.id = id;
    state.admitted = true;
    std::lock_guard<std::mutex> lock(mutex_);
    link_of_[id] = link;
    roster_[id] = RosterEntry{HostOrder(link->address), link->address.port};
  }

  void OnJoin(ENetPeer* link, Link& state, const PeerControl& m) {
    if (state.role != Link::Role::kIncoming || state.id != 0) return;
    size_t players = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      players = roster_.size() + 1;
    }
    const bool room = players < kPeerMaxPlayers && (desc_.max_players == 0 || players < desc_.max_players);
    if (!is_host_ || m.application != desc_.application || !room) {
      SendControl(link, PeerControl(PeerControlType::kRefuse));
      return;
    }
    Hold(HeldEvent(PeerEvent::Kind::kIndicateConnect));
    PeerControl welcome(PeerControlType::kWelcome);
    welcome.id = ++highest_id_;
    welcome.host_id = own_id_;
    for (const auto& [id, entry] : roster_) welcome.members.push_back(PeerMember{id, entry.ipv4, entry.port});
    welcome.highest_id = highest_id_;
    SendControl(link, welcome);
    for (const auto& [other, other_state] : links_) {
      if (other != link && other_state.admitted) {
        PeerControl announce(PeerControlType::kAnnounce);
        announce.id = welcome.id;
        SendControl(other, announce);
      }
    }
    Admit(link, state, welcome.id);
    Hold(HeldEvent(PeerEvent::Kind::kCreatePlayer, welcome.id, false));
  }

  void OnAnnounce(const Link& state, const PeerControl& m) {
    if (!state.admitted || state.id != host_id_ || announced_.size() >= kPeerMaxPlayers) return;
    announced_.insert(m.id);
    highest_id_ = std::max(highest_id_, m.id);
    for (auto& [link, other] : links_) {
      if (other.claimed_id == m.id) AcceptHello(link, other);
    }
  }

  void OnHello(ENetPeer* link, Link& state, const PeerControl& m) {
    if (state.role != Link::Role::kIncoming || state.id != 0 || own_id_ == 0) return;
    if (m.application != desc_.application) {
      enet_peer_disconnect(link, 0);
      return;
    }
    state.claimed_id = m.id;
    if (announced_.count(m.id)) AcceptHello(link, state);
  }

  void AcceptHello(ENetPeer* link, Link& state) {
    const uint32_t id = state.claimed_id;
    state.claimed_id = 0;
    announced_.erase(id);
    if (link_of_.count(id)) return;
    Admit(link, state, id);
    PeerControl ack(PeerControlType::kHelloAck);
    ack.id = own_id_;
    SendControl(link, ack);
    Hold(HeldEvent(PeerEvent::Kind::kCreatePlayer, id, false));
  }

  // ---- events of the transport ----

  void OnEnetEvent(const ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: OnLinkUp(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: OnLinkLost(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }

  void OnLinkUp(ENetPeer* link) {
    // The transport would otherwise thin out unguaranteed datagrams when
    // round trips vary; what rides on them resends only after seconds.
    enet_peer_throttle_configure(link, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
    auto it = links_.find(link);
    if (it == links_.end()) {
      ConfigureLink(link);
      links_[link] = Link{};
      return;
    }
    if (it->second.role == Link::Role::kToHost) {
      PeerControl join(PeerControlType::kJoin);
      join.application = desc_.application;
      SendControl(link, join);
    } else if (it->second.role == Link::Role::kToMember) {
      PeerControl hello(PeerControlType::kHello);
      hello.application = desc_.application;
      hello.id = welcome_id_;
      SendControl(link, hello);
    }
  }

  void OnReceive(ENetPeer* link, uint8_t channel, const uint8_t* data, size_t size) {
    auto it = links_.find(link);
    if (it == links_.end()) return;
    Link& state = it->second;
    if (channel == kDataChannel) {
      if (!state.admitted) return;
      HeldEvent event(PeerEvent::Kind::kReceive, state.id);
      event.data.assign(data, data + size);
      Hold(std::move(event));
      return;
    }
    PeerControl m;
    if (channel != kControlChannel || !ParsePeerControl(data, size, m)) return;
    switch (m.type) {
      case PeerControlType::kJoin: OnJoin(link, state, m); break;
      case PeerControlType::kWelcome: OnWelcome(link, m); break;
      case PeerControlType::kRefuse:
        if (joining_ && link == join_link_) FailJoin();
        break;
      case PeerControlType::kAnnounce: OnAnnounce(state, m); break;
      case PeerControlType::kHello: OnHello(link, state, m); break;
      case PeerControlType::kHelloAck: OnHelloAck(state, m); break;
    }
  }

  void OnLinkLost(ENetPeer* link) {
    auto it = links_.find(link);
    if (it == links_.end()) return;
    const Link state = it->second;
    links_.erase(it);
    if (joining_ && (link == join_link_ || (state.role == Link::Role::kToMember && awaiting_.count(state.id)))) {
      FailJoin();
      return;
    }
    if (!state.admitted) return;
    std::vector<uint32_t> remaining;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      roster_.erase(state.id);
      link_of_.erase(state.id);
      for (const auto& [id, entry] : roster_) remaining.push_back(id);
    }
    Hold(HeldEvent(PeerEvent::Kind::kDestroyPlayer, state.id, false));
    // Without host migration the session has no host from here on; with it
    // the oldest member (the lowest id, ids only grow) takes the role.
    if (state.id != host_id_ || !(desc_.flags & PeerAppDesc::kMigrateHost)) return;
    uint32_t next = own_id_;
    for (uint32_t id : remaining) next = std::min(next, id);
    host_id_ = next;
    is_host_ = next == own_id_;
    Hold(HeldEvent(PeerEvent::Kind::kHostMigrate, next));
  }

  // The transport takes nothing more from a link once what it holds for it
  // reaches the waiting limit, and frees a datagram that lost a fragment
  // only when a later one completes, which it then can no longer take. A
  // flood of large datagrams, some cut short, brings a link there; it would
  // stay up, answering pings, and never deliver again. Such a link is
  // dropped as a silent one is, with its player, and the drop is told.
  void DropStuckLinks() {
    std::vector<ENetPeer*> stuck;
    for (const auto& [link, state] : links_)
      if (link->totalWaitingData >= host_->maximumWaitingData) stuck.push_back(link);
    for (ENetPeer* link : stuck) {
      const auto it = links_.find(link);
      if (it == links_.end()) continue;  // a failed join dropped every link
      std::fprintf(stderr,
                   "qvr: network: dropped the link to player %u: it holds %zu bytes of datagrams it cannot "
                   "complete (the limit is %zu)\n",
                   it->second.id, static_cast<size_t>(link->totalWaitingData), kMaxWaitingBytes);
      OnLinkLost(link);
      enet_peer_disconnect_now(link, 0);
    }
  }

  // An incoming link is admitted by a join (host) or a hello the host has
  // announced (member). One that is neither by the deadline is reset, which
  // frees its slot at once; the transport raises nothing for it, and no
  // player was ever made for it.
  void DropLinksThatNeverJoined() {
    if (options_.join_deadline_ms == 0) return;
    const Clock::time_point now = Clock::now();
    const auto deadline = std::chrono::milliseconds(options_.join_deadline_ms);
    for (auto it = links_.begin(); it != links_.end();) {
      const Link& state = it->second;
      if (state.role != Link::Role::kIncoming || state.admitted || now - state.up_since < deadline) {
        ++it;
        continue;
      }
      enet_peer_reset(it->first);
      it = links_.erase(it);
    }
  }

  // ---- enumeration ----

  void EnumerationTick() {
    if (!enumerating_ || Clock::now() < enum_next_) return;
    if (enum_tries_left_ == 0) {
      EndEnumeration();
      return;
    }
    --enum_tries_left_;
    enum_next_ = Clock::now() + std::chrono::milliseconds(options_.enum_interval_ms);
    const std::vector<uint8_t> query = EncodePeerEnum(PeerEnumKind::kQuery, desc_.application);
    ENetBuffer buffer{};
    buffer.data = const_cast<uint8_t*>(query.data());
    buffer.dataLength = query.size();
    for (const ENetAddress& target : enum_targets_) enet_socket_send(host_->socket, &target, &buffer, 1);
  }

  void EndEnumeration() {
    enumerating_ = false;
    enum_targets_.clear();
    Hold(HeldEvent(PeerEvent::Kind::kAsyncOpComplete));
  }

  // ---- stopping ----

  void Stop(bool tell_links, bool raise) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!host_) return;
      polite_ = tell_links;
    }
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
    std::vector<uint32_t> remote;
    uint32_t own = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      enet_host_destroy(host_);
      host_ = nullptr;
      for (const auto& [id, entry] : roster_) remote.push_back(id);
      own = own_id_;
      roster_.clear();
      link_of_.clear();
      commands_.clear();
      posted_bytes_ = 0;
      own_id_ = host_id_ = highest_id_ = 0;
    }
    links_.clear();
    announced_.clear();
    awaiting_.clear();
    welcome_members_.clear();
    held_.clear();
    held_bytes_ = 0;
    is_host_ = joining_ = enumerating_ = false;
    join_link_ = nullptr;
    joined_host_id_ = welcome_id_ = 0;
    stop_.store(false);
    if (!raise) return;
    for (uint32_t id : remote) Raise(HeldEvent(PeerEvent::Kind::kDestroyPlayer, id, false));
    if (own) Raise(HeldEvent(PeerEvent::Kind::kDestroyPlayer, own, true));
  }

  const PeerOptions options_;
  PeerHandler handler_;

  // Guards what callers read or post: the commands, the roster, the own id,
  // the ENet host's existence and its port.
  std::mutex mutex_;
  std::deque<Posted> commands_;
  size_t posted_bytes_ = 0;
  std::map<uint32_t, RosterEntry> roster_;  // remote players
  std::map<uint32_t, ENetPeer*> link_of_;
  uint32_t own_id_ = 0;
  uint16_t bound_port_ = 0;
  ENetHost* host_ = nullptr;

  std::thread thread_;
  int wake_fd_ = -1;  // an eventfd: posted work for the service thread
  std::atomic<bool> stop_{false};
  bool polite_ = true;

  // The service thread's own state.
  PeerAppDesc desc_;
  PeerAddress enum_device_;
  bool is_host_ = false;
  uint32_t host_id_ = 0;
  uint32_t highest_id_ = 0;
  std::map<ENetPeer*, Link> links_;
  std::set<uint32_t> announced_;  // joiners the host said will link here
  std::vector<HeldEvent> held_;
  size_t held_bytes_ = 0;
  bool joining_ = false;
  ENetPeer* join_link_ = nullptr;
  uint32_t joined_host_id_ = 0;
  uint32_t welcome_id_ = 0;
  std::set<uint32_t> awaiting_;  // members whose hello ack is still due
  std::vector<PeerMember> welcome_members_;
  bool enumerating_ = false;
  std::vector<ENetAddress> enum_targets_;
  uint32_t enum_tries_left_ = 0;
  Clock::time_point enum_next_;
};

}  // namespace

std::unique_ptr<Peer> CreateUdpPeer(const PeerOptions& options) { return std::make_unique<UdpPeer>(options); }

}  // namespace pf
