/*
 * Serialises hand-made tokens into a QNLZ block and puts a QNF header before a block. Nothing is
 * compressed or checked here: the stated length and the match words go out as given, so a test can
 * make them disagree with the tokens.
 */
#include "tests/support/qnlz_writer.h"

#include "authoring/hg_picture_writer.h"

namespace qvrtest {

std::vector<uint8_t> AssembleQnlz(uint32_t row, uint32_t length, const std::vector<QnlzToken>& tokens) {
  // One flag bit per token, lowest bit first, rounded up to whole bytes, and one zero byte even
  // when there are no tokens. Nine tokens take 2 flag bytes, which puts the data area at offset 28
  // + 2 = 30.
  std::vector<uint8_t> flags(tokens.empty() ? 1 : (tokens.size() + 7) / 8, 0), data;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].match) {
      flags[i / 8] |= uint8_t(1u << (i % 8));
      // A match word takes two data bytes, low byte first; a literal takes one.
      data.push_back(uint8_t(tokens[i].word));
      data.push_back(uint8_t(tokens[i].word >> 8));
    } else {
      data.push_back(tokens[i].literal);
    }
  }
  data.push_back(0);  // the spare byte after the data area
  std::vector<uint8_t> out(28, 0);
  out[0] = 'Q', out[1] = 'N', out[2] = 'L', out[3] = 'Z';
  qvrauthor::PutU32(out, 4, row);
  qvrauthor::PutU32(out, 8, length);
  qvrauthor::PutU32(out, 12, uint32_t(flags.size()));
  qvrauthor::PutU32(out, 16, uint32_t(data.size()));
  qvrauthor::PutU32(out, 20, 28);
  qvrauthor::PutU32(out, 24, uint32_t(28 + flags.size()));
  out.insert(out.end(), flags.begin(), flags.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> LiteralQnlz(const std::vector<uint8_t>& bytes, uint32_t row) {
  std::vector<QnlzToken> tokens;
  for (uint8_t b : bytes) tokens.push_back(Literal(b));
  return AssembleQnlz(row, uint32_t(bytes.size()), tokens);
}

std::vector<uint8_t> WriteQnf(uint16_t w, uint16_t h, uint16_t stride, uint16_t bpp,
                              const std::vector<uint8_t>& block) {
  std::vector<uint8_t> out = {'Q', 'N', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  qvrauthor::PutU16(out, 4, w);
  qvrauthor::PutU16(out, 6, h);
  qvrauthor::PutU16(out, 8, stride);
  qvrauthor::PutU16(out, 10, bpp);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace qvrtest
