// Names of layered pictures. A layered picture is asked for as
// "base,c1,c2,...,cN.ext": the base name, one code per part position and the
// extension. Position i with code c is the file base_<i zeros>c.ext; the code
// "0" leaves a position empty. Such texts come from scripts, so every length
// is bounded here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Codes taken from one parts; further ones are ignored.
inline constexpr size_t kLayeredImageMaxCodes = 64;
// The longest file name (in bytes) a part may have.
inline constexpr size_t kImageFileNameMax = 259;

struct qnLayeredImageParts {
  std::string base;       // text before the first code, folders included
  std::string extension;  // after the last dot of the last path part; empty when none
  // One per position: the first character of its token (both bytes of a
  // double-byte character).
  std::vector<std::string> codes;
};

// Splits a parts. Commas separate tokens and runs of them count as one, so
// every position needs its own code. 0 when there is no base name.
int ParseLayeredImageName(const char* parts, qnLayeredImageParts* out);

// The file name of a position's part. 0 when the position is empty (code
// "0" or past the codes) or the name would be longer than kImageFileNameMax.
int LayeredPartName(const qnLayeredImageParts& parts, size_t position, std::string* out);
