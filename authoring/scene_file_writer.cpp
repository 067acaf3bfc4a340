/*
 * Builds a scene file in two steps. SceneBody lays out the directory, the line-offset table and
 * the line records, and fills its header last because the sizes are known only then. SceneFile
 * takes such a body, deflates it if asked, and puts the file header in front. The overrides
 * replace header fields only and never move the bytes those fields describe.
 */
#include "authoring/scene_file_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/zlib_buffer.h"
#include "script/scene_data.h"

namespace qvrauthor {
namespace {

// Overwrites bytes already there, so the vector must hold at least at + 4 of them.
void Put32(std::vector<uint8_t>& out, size_t at, int32_t v) { std::memcpy(out.data() + at, &v, 4); }

}  // namespace

std::vector<uint8_t> SceneBody(const SceneBodyLayout& layout) {
  const size_t base = sizeof(qnSceneBodyHeader);
  const size_t scenes = layout.scenes.size();
  size_t lines = 0;
  for (const SceneLines& s : layout.scenes) lines += s.size();
  const size_t table = sizeof(qnSceneDirectoryRow) * scenes;  // T and L count from `base`
  const size_t data = table + 4 * lines;

  std::vector<uint8_t> body(base + data);
  std::vector<uint8_t> records;
  size_t row = 0;
  for (size_t s = 0; s < scenes; ++s) {
    Put32(body, base + sizeof(qnSceneDirectoryRow) * s, int32_t(layout.scenes[s].size()));
    // Lines are numbered across all scenes: scenes of 2 and 1 lines get the rows (2, 0) and (1,
    // 2).
    Put32(body, base + sizeof(qnSceneDirectoryRow) * s + 4, int32_t(row));
    for (const SceneLine& line : layout.scenes[s]) {
      // Offsets count from the start of the line data. A first line with one code byte and the
      // text "ab" takes 1 + 1 + 2 + 1 = 5 bytes, so the second line gets offset 5.
      Put32(body, base + table + 4 * row++, int32_t(records.size()));
      if (line.codes.size() > 255) throw std::invalid_argument("a scene line holds at most 255 code bytes");
      records.push_back(uint8_t(line.codes.size()));
      records.insert(records.end(), line.codes.begin(), line.codes.end());
      records.insert(records.end(), line.text.begin(), line.text.end());
      records.push_back(0);
    }
  }
  // Comes before the header is built, so data_size counts the shortened records.
  if (layout.drop_last_nul && !records.empty()) records.pop_back();
  body.insert(body.end(), records.begin(), records.end());

  const qnSceneBodyHeader header{
      layout.data_size.value_or(int32_t(data + records.size())), layout.scene_count.value_or(int32_t(scenes)),
      layout.table_offset.value_or(int32_t(table)), layout.data_offset.value_or(int32_t(data))};
  std::memcpy(body.data(), &header, sizeof header);
  return body;
}

std::vector<uint8_t> SceneFile(const SceneFileLayout& layout) {
  std::vector<uint8_t> stream = layout.body;
  if (layout.packed) {
    stream.assign(size_t(DeflateBound(layout.body.size())), 0);
    const int32_t n =
        DeflateBuffer(stream.data(), uint32_t(stream.size()), layout.body.data(), uint32_t(layout.body.size()));
    if (n < 0 || size_t(n) > stream.size()) throw std::runtime_error("the scene body does not deflate");
    stream.resize(size_t(n));
    // Starting at 2 leaves the two-byte zlib header intact, and the stream keeps its length.
    if (layout.corrupt_stream)
      for (size_t i = 2; i < stream.size(); i += 3) stream[i] ^= 0x5A;
  }
  qnSceneFileHeader header{};
  std::memcpy(header.magic, qn::kSceneFileMagic, sizeof header.magic);
  header.packed_size = layout.packed_size.value_or(layout.packed ? int32_t(stream.size()) : 0);
  header.unpacked_size = layout.unpacked_size.value_or(int32_t(layout.body.size()));
  // The extra bytes are counted in neither size field.
  std::vector<uint8_t> file(sizeof header + stream.size() + layout.extra_bytes, 0);
  std::memcpy(file.data(), &header, sizeof header);
  std::copy(stream.begin(), stream.end(), file.begin() + sizeof header);
  return file;
}

std::vector<uint8_t> SceneFile(const std::vector<SceneLines>& scenes, bool packed) {
  SceneBodyLayout body;
  body.scenes = scenes;
  SceneFileLayout file;
  file.body = SceneBody(body);
  file.packed = packed;
  return SceneFile(file);
}

}  // namespace qvrauthor
