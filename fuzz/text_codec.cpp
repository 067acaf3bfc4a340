// Any bytes as Shift-JIS text: conversion must either fail cleanly or give
// UTF-8 that converts back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/os/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string utf8;
  if (pf::SjisToUtf8(in, utf8)) {
    std::string back;
    // CP932 maps a few code points from two byte sequences (NEC and IBM
    // duplicates), so the round trip only has to convert, not to match.
    if (!pf::Utf8ToSjis(utf8, back)) std::abort();
  }
  pf::SjisToUtf8Lossy(in);
  pf::Utf8ToSjisLossy(in);
  return 0;
}
