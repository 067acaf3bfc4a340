// Any bytes as each of the text and fixed tables: CSV and marked tables,
// text lines with their clean-up, grouped tables, name grids and the
// character table. Reads stay within bounds, loops end, and what the tables
// answer keeps their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "script/bg_table.h"
#include "script/char_table.h"
#include "script/csv_table.h"
#include "script/marked_csv_table.h"
#include "script/name_grid_table.h"
#include "script/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  qnCsvTable csv;
  csv.Parse(text.data(), text.size());
  for (size_t r = 0; r < csv.RowCount(); ++r) {
    for (size_t c = 0; c < csv.CellCount(r); ++c) {
      if (csv.Cell(int32_t(r), int32_t(c))->size() > qnCsvTable::kMaxCellBytes) std::abort();
    }
  }
  // The cell is read only when the table says it wrote one: a missing cell
  // leaves the buffer as it was.
  char cell[16];
  if (csv.GetCell(0, 0, cell, sizeof cell) == 1 && std::memchr(cell, '\0', sizeof cell) == nullptr) std::abort();

  qnMarkedCsvTable marked;
  marked.Load(text.data(), text.size());
  char marked_cell[qnMarkedCsvTable::kCellBuffer];
  for (int32_t n = 0; n < marked.marked_count() && n < 8; ++n) {
    if (marked.GetMarkedCell(marked_cell, sizeof marked_cell, n, 0) && std::strlen(marked_cell) >= sizeof marked_cell)
      std::abort();
  }

  qnTextLines lines;
  lines.InsertText(text, 0);
  lines.Normalize();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines.GetLine(int32_t(i));
    if (line.empty() || line.front() == ' ' || line.find('\t') != std::string_view::npos) std::abort();
  }

  qnBgTable groups;
  groups.Load(text);
  qnBgTable::Values values{};
  groups.GetMemberGroupValues("a", &values);

  qnNameGridTable grid;
  if (grid.Load(data, size)) {
    char name[33];
    const int32_t rows = grid.RowCount();
    if (rows < 0 || (size - 4) / 128 < size_t(rows)) std::abort();
    for (int32_t r = -1; r <= rows && r < 64; ++r) {
      for (int32_t c = -1; c <= 4; ++c) grid.GetCell(r, c, name, sizeof name);
    }
  }

  // The character table takes only its exact size: the input fills its start.
  static uint8_t chars[qnCharTable::kFileBytes];
  std::memset(chars, 0, sizeof chars);
  std::memcpy(chars, data, size < sizeof chars ? size : sizeof chars);
  qnCharTable table;
  if (table.Load(chars, sizeof chars) != 1) std::abort();
  char list[64];
  for (int32_t k = 0; k < 2; ++k) {
    for (int32_t v = 0; v < 8; ++v) table.ComposeCodeList(k, v, 0, 0, list, sizeof list);
  }
  return 0;
}
