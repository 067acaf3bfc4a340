/*
 * Converts requests between their struct and packet forms, checking lengths both ways.
 */
#include "platform/dde/dde_wire.h"

namespace pf {

// The shortest request is three bytes: the kind and two zero lengths. On failure the texts in
// `out` may already be overwritten.
bool ParseDdeRequest(const uint8_t* data, size_t size, DdeRequest& out) {
  if (!data || size < 3) return false;
  if (data[0] != static_cast<uint8_t>(DdeRequestKind::kConnect) &&
      data[0] != static_cast<uint8_t>(DdeRequestKind::kRequest))
    return false;
  size_t at = 1;
  std::string* fields[2] = {&out.first, &out.second};
  for (std::string* field : fields) {
    if (at >= size) return false;
    const size_t n = data[at++];
    // Compared with the bytes left, so a length cannot reach past the packet.
    if (n > size - at) return false;
    field->assign(reinterpret_cast<const char*>(data + at), n);
    if (field->find('\0') != std::string::npos) return false;
    at += n;
  }
  // Trailing bytes make the packet invalid.
  if (at != size) return false;
  out.kind = static_cast<DdeRequestKind>(data[0]);
  return true;
}

bool EncodeDdeRequest(const DdeRequest& request, std::string& out) {
  if (request.first.size() > kDdeMaxName || request.second.size() > kDdeMaxName) return false;
  out.clear();
  out.push_back(static_cast<char>(request.kind));
  for (const std::string* field : {&request.first, &request.second}) {
    // Fits one byte because of the check above.
    out.push_back(static_cast<char>(field->size()));
    out += *field;
  }
  return true;
}

}  // namespace pf
