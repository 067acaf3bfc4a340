// Scene files for the demo game, tests and benchmarks: scenes of lines, each
// a code and a Shift-JIS text, laid out as a body (directory, line-offset
// table, line data) in a stored or packed file. Knobs lie in one field or
// damage the stream, so tests see what the reader does with each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvrauthor {

struct SceneLine {
  std::string codes;  // the code bytes; one byte for a line with a kind
  std::string text;   // Shift-JIS, without its NUL
};
using SceneLines = std::vector<SceneLine>;

// A line of one code byte.
inline SceneLine Line(uint8_t code, std::string text) { return SceneLine{std::string(1, char(code)), std::move(text)}; }

struct SceneBodyLayout {
  std::vector<SceneLines> scenes;
  // Header fields written in place of the true ones.
  std::optional<int32_t> data_size, scene_count, table_offset, data_offset;
  bool drop_last_nul = false;  // the last line's text runs to the end of the line data
};

// The body: header, directory, line-offset table, line data.
std::vector<uint8_t> SceneBody(const SceneBodyLayout& layout);

struct SceneFileLayout {
  std::vector<uint8_t> body;
  bool packed = true;
  std::optional<int32_t> packed_size, unpacked_size;
  bool corrupt_stream = false;  // flips bytes inside the zlib stream
  size_t extra_bytes = 0;       // zero bytes after the body
};

std::vector<uint8_t> SceneFile(const SceneFileLayout& layout);
// A well-formed file of the scenes.
std::vector<uint8_t> SceneFile(const std::vector<SceneLines>& scenes, bool packed = true);

}  // namespace qvrauthor
