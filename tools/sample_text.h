// The message page's sample: the text typed out one character per tick, as
// the game shows its messages at the chosen speed, starting again after the
// end. At speed 0 it is shown whole.
#pragma once

#include <cstddef>
#include <string>

class qnSampleText {
 public:
  explicit qnSampleText(std::string sjis) : text_(std::move(sjis)) {}
  // What the sample shows now.
  std::string shown() const { return text_.substr(0, end_); }
  // One more character (two bytes for a double-byte one); after the whole
  // text, back to nothing.
  void Tick();
  void ShowWhole() { end_ = text_.size(); }

 private:
  std::string text_;
  size_t end_ = 0;
};
