// A page of message text for the reveal benchmarks: some 300 Shift-JIS
// characters of dialogue with ruby, ellipses and punctuation that kinsoku
// keeps off line starts.
#pragma once

#include <string>

#include "platform/os/text_codec.h"

namespace qvrbench {

inline std::string RevealPageText() {
  std::string unit;
  pf::Utf8ToSjis("「今日は[良/よ]い天気ですね……」と、彼女は言った。空は青く、風は穏やかだ。", unit);
  std::string s;
  while (s.size() < 600) s += unit;
  return s;
}

}  // namespace qvrbench
