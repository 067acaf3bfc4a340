// Any packet as a request to the item link: the reader either refuses it or
// gives a request that encodes back to the same bytes, and the link answers
// it without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/dde_link.h"
#include "core/shared_buffer.h"
#include "platform/dde/dde_wire.h"

namespace {

class Silent : public qnDdeTransport {
 public:
  bool Publish(const std::string&) override { return true; }
  bool Open(const std::string&, const std::string&) override { return false; }
  bool Fetch(const std::string&, std::string&) override { return false; }
};

int Provide(void*, const char* item, void** data, uint32_t* length) {
  const size_t n = std::strlen(item) + 1;
  *data = qn::AllocSharedBuffer(n);
  if (!*data) return 0;
  std::memcpy(*data, item, n);
  *length = static_cast<uint32_t>(n);
  return 1;
}

qnDdeLink& Link() {
  static qnDdeLink* link = [] {
    auto* l = new qnDdeLink(std::make_unique<Silent>());
    l->RegisterServer();
    l->AddItem(Provide, nullptr, "QNCAPS_DDE_CPU");
    l->AddItem(Provide, nullptr, "qnDXCaps_Display");
    return l;
  }();
  return *link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::DdeRequest request;
  if (!pf::ParseDdeRequest(data, size, request)) return 0;
  std::string again;
  if (!pf::EncodeDdeRequest(request, again) || again.size() != size || std::memcmp(again.data(), data, size) != 0)
    std::abort();
  qnDdeLink& link = Link();
  if (request.kind == pf::DdeRequestKind::kConnect) {
    link.AnswerConnect(request.first, request.second);
  } else {
    std::string bytes;
    if (link.AnswerRequest(request.first, request.second, bytes) && bytes.empty()) std::abort();
  }
  return 0;
}
