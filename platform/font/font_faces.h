// Finding the font file for a face name, inside the font layer.
#pragma once

#include <string>

namespace pf::font_detail {

struct ResolvedFace {
  std::string file;  // path of the font file
  int index = 0;     // face index within the file (collections)
};

// The file for a Shift-JIS face name: the alias table of the names games use,
// then the best Japanese match, then the default gothic face. False when no
// Japanese face is installed at all.
bool ResolveFace(const std::string& face_sjis, ResolvedFace* out);

// Forgets resolved names (after the font directories changed).
void ForgetResolvedFaces();

}  // namespace pf::font_detail
