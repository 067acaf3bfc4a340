// Model files: COLLADA text, plain or in the packed container
//   offset 0  u32  the bytes "kxs" and NUL
//   offset 4  u32  size of the unpacked text
//   offset 8  u32  size of the zlib stream
//   offset 12       the zlib stream
// (little-endian), and the URI a model's document is known by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kPackedModelHeaderSize = 12;
inline constexpr size_t kPackedModelUnpackedSizeOffset = 4;
inline constexpr size_t kPackedModelPackedSizeOffset = 8;
inline constexpr char kPackedModelMagic[4] = {'k', 'x', 's', '\0'};
// The largest model text read or unpacked: a size field above it is damage.
inline constexpr uint64_t kMaxModelTextSize = 256u * 1024 * 1024;
inline constexpr size_t kModelPathSize = 260;

// Reads the model file into `text` (NUL-terminated, zero-padded), unpacking
// a packed file and then changing the extension of `path` (a buffer of
// kModelPathSize bytes) to "dae". False when the file is missing, empty,
// unreadable, too large, or a packed header does not fit the file. A damaged
// zlib stream is not detected here: the text is what the inflation gave,
// zero-padded, and the document parser decides.
bool ReadModelText(char* path, std::vector<char>* text);

// Unpacks or copies file bytes as ReadModelText does; `packed` tells which.
bool ModelTextFromBytes(const uint8_t* bytes, size_t size, std::vector<char>* text, bool* packed);

// "file:///" and the path with '\' as '/', every byte outside printable
// ASCII and the URI delimiters percent-encoded.
std::string MakeFileUri(const char* path);
