#include "script/name_table.h"

#include <cstring>

#include "platform/os/ascii_case.h"
#include "script/natives_texts_support.h"

namespace {

bool SameNameIgnoringAsciiCase(const char* stored, std::string_view name) {
  return pf::EqualIgnoringAsciiCase(std::string_view(stored, ::strnlen(stored, sizeof(qnNameTableRecord::name))), name);
}

std::string_view StoredForm(std::string_view name) {
  return name.substr(0, qn::WholeCharsWithin(name, sizeof(qnNameTableRecord::name) - 1));
}

}  // namespace

int64_t qnNameTable::RecordCountFor(int32_t a, int32_t b, int32_t c) {
  // Each factor is at most 2^31 in size, so the first product fits in 64
  // bits; the second is taken only once the first is known to be small (a
  // larger one, times a nonzero factor, is too large anyway).
  const int64_t ab = int64_t{a} * int64_t{b};
  if (ab > kMaxRecords || ab < -kMaxRecords) return 0;
  const int64_t n = ab * int64_t{c};
  return n <= 0 || n > kMaxRecords ? 0 : n;
}

bool qnNameTable::Add(std::string_view name, int32_t first, int32_t second) {
  for (qnNameTableRecord& r : records_) {
    if (r.name[0] != '\0') continue;
    const std::string_view stored = StoredForm(name);
    std::memcpy(r.name, stored.data(), stored.size());
    r.name[stored.size()] = '\0';
    r.first = first;
    r.second = second;
    return true;
  }
  return false;
}

const qnNameTableRecord* qnNameTable::FindName(std::string_view name) const {
  const std::string_view wanted = StoredForm(name);
  for (const qnNameTableRecord& r : records_) {
    if (r.name[0] == '\0') return nullptr;
    if (SameNameIgnoringAsciiCase(r.name, wanted)) return &r;
  }
  return nullptr;
}

const qnNameTableRecord* qnNameTable::FindValues(int32_t first, int32_t second) const {
  for (const qnNameTableRecord& r : records_) {
    if (r.name[0] == '\0') return nullptr;
    if (r.first == first && r.second == second) return &r;
  }
  return nullptr;
}
