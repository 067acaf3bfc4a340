/*
 * Turns one parsed icon statement and its children into four-byte pixels in the order the rows are
 * written. The head line is checked first and gives the size; then the children are walked once,
 * colour lines filling a table indexed by letter and row lines looking each letter up in it. A
 * colour therefore has to stand above the first row that uses it. A failure stops the walk with a
 * message that names a line but no file, which the caller adds.
 */
#include "platform/ui/resource_icons.h"

#include <array>
#include <charconv>

namespace pf::ui_detail {

namespace {

bool ReadIconNumber(const ResourceToken& token, int32_t& out) {
  if (token.quoted || token.text.empty()) return false;
  const char* end = token.text.data() + token.text.size();
  // from_chars stops at the first character it cannot use, so "12x" gives 12 with ptr short of the
  // end; comparing ptr with end turns that down.
  const auto [ptr, ec] = std::from_chars(token.text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// "RRGGBBAA" as B, G, R, A bytes.
bool ReadIconColour(const std::string& hex, std::array<uint8_t, 4>& bgra) {
  if (hex.size() != 8) return false;
  uint32_t rgba = 0;
  const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgba, 16);
  if (ec != std::errc() || ptr != hex.data() + hex.size()) return false;
  // "FF8000C0" is read as 0xFF8000C0, so the shifts give B 00, G 80, R FF and A C0.
  bgra = {static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 24),
          static_cast<uint8_t>(rgba)};
  return true;
}

std::string IconLine(const ResourceStatement& s) { return "line " + std::to_string(s.line) + ": "; }

}  // namespace

bool ReadIconBlock(const ResourceStatement& block, int32_t& id, IconImage& out, std::string& error) {
  int32_t width = 0, height = 0;
  if (block.tokens.size() != 4 || block.tokens[0].text != "icon" || !ReadIconNumber(block.tokens[1], id) ||
      !ReadIconNumber(block.tokens[2], width) || !ReadIconNumber(block.tokens[3], height) || width <= 0 ||
      height <= 0 || width > kMaxResourceIconSide || height > kMaxResourceIconSide) {
    error = IconLine(block) + "expected \"icon <id> <width> <height>\" with sides from 1 to 256";
    return false;
  }
  std::array<std::array<uint8_t, 4>, 256> colours{};
  // Tells a letter that was given no colour from one given 00000000, as both hold zeros in the
  // table.
  std::array<bool, 256> named{};
  out = IconImage{};
  out.width = width;
  out.height = height;
  out.bgra.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  int32_t rows = 0;
  for (const ResourceStatement& s : block.children) {
    const std::string& word = s.tokens[0].text;
    if (word == "colour") {
      std::array<uint8_t, 4> bgra{};
      if (s.tokens.size() != 3 || s.tokens[1].quoted || s.tokens[1].text.size() != 1 ||
          !ReadIconColour(s.tokens[2].text, bgra)) {
        error = IconLine(s) + "expected \"colour <letter> <RRGGBBAA>\"";
        return false;
      }
      // char may be signed, and without this cast a byte above 127 would index before the table.
      const auto letter = static_cast<uint8_t>(s.tokens[1].text[0]);
      colours[letter] = bgra;
      named[letter] = true;
    } else if (word == "row") {
      if (s.tokens.size() != 2 || !s.tokens[1].quoted || s.tokens[1].text.size() != static_cast<size_t>(width) ||
          rows >= height) {
        error = IconLine(s) + "expected one of " + std::to_string(height) + " rows of " + std::to_string(width) +
                " letters";
        return false;
      }
      for (const char c : s.tokens[1].text) {
        const auto letter = static_cast<uint8_t>(c);
        if (!named[letter]) {
          error = IconLine(s) + "the letter '" + std::string(1, c) + "' names no colour";
          return false;
        }
        out.bgra.insert(out.bgra.end(), colours[letter].begin(), colours[letter].end());
      }
      ++rows;
    } else {
      error = IconLine(s) + "expected \"colour\" or \"row\"";
      return false;
    }
  }
  if (rows != height) {
    error = IconLine(block) + "the icon has " + std::to_string(rows) + " rows, not " + std::to_string(height);
    return false;
  }
  return true;
}

}  // namespace pf::ui_detail
