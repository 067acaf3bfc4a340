// The list of installed TrueType faces of the Japanese character set, for the
// font page of the settings: fixed-pitch faces only unless proportional ones
// are allowed, vertical ("@") faces left out.
#pragma once

#include <cstdint>

inline constexpr int kFaceListSlotBytes = 64;

struct qnFontFaceList {
  int32_t charset = 128;
  int32_t vertical_faces = 0;
  int32_t proportional_allowed = 0;
  int32_t count = 0;
  char* names = nullptr;  // shared buffer of count slots of 64 bytes, or null

  // Fills the list (two passes: count, then copy at most that many). The
  // window only names the display whose faces are listed; there is one here.
  static void Enumerate(int proportional_allowed, qnFontFaceList* list, void* window);
  // Copies name n into a 64-byte buffer; 0 when n is not below the count.
  int GetName(int n, char* buffer) const;
  void Release();
};
