/*
 * Turns one record into the strings of a table row. The column list and the cells are two separate
 * sequences joined only by position, so a change of order in one must be made in the other too.
 */
#include "tools/graphics_param_row.h"

#include <cstdio>
#include <cstring>

namespace qn {
namespace {

// The search for the NUL stops at the field's end, so a text that fills its field whole is taken
// whole.
std::string FieldOf(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

// The largest float prints as 39 digits, a point and 6 decimals, 47 characters with a sign, so 64
// bytes hold any value.
std::string FloatCell(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
  return text;
}

std::string IntCell(int32_t v) { return std::to_string(v); }

}  // namespace

// "α" is 0x83 0xbf in CP932.
const GraphicsParamColumn kGraphicsParamColumnList[kGraphicsParamColumns] = {
    {"TYPE", 40}, {"FILE", 60}, {"COLOR", 60},    {"BX", 45}, {"BY", 45}, {"BZ", 45}, {"VX", 45}, {"VY", 45},
    {"VZ", 45},   {"PL", 20},   {"\x83\xbf", 30}, {"D", 35},  {"MX", 40}, {"MY", 40}, {"MZ", 40}, {"RX", 40},
    {"RY", 40},   {"RZ", 40},   {"SX", 40},       {"SY", 40}, {"SZ", 40}, {"TR", 40}, {"TG", 40}, {"TB", 40},
};

std::string GraphicsParamType(const qnGraphicsParamRecord& record) { return FieldOf(record.type, sizeof record.type); }

std::array<std::string, kGraphicsParamColumns> GraphicsParamCells(const qnGraphicsParamRecord& r) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%08x", r.colour);
  // The first cell is the same text as the row's key. Any d but 0 shows as ON.
  return {GraphicsParamType(r),
          FieldOf(r.file, sizeof r.file),
          colour,
          FloatCell(r.bx),
          FloatCell(r.by),
          FloatCell(r.bz),
          FloatCell(r.vx),
          FloatCell(r.vy),
          FloatCell(r.vz),
          IntCell(r.pl),
          IntCell(r.alpha),
          r.d != 0 ? "ON" : "OFF",
          FloatCell(r.mx),
          FloatCell(r.my),
          FloatCell(r.mz),
          FloatCell(r.rx),
          FloatCell(r.ry),
          FloatCell(r.rz),
          FloatCell(r.sx),
          FloatCell(r.sy),
          FloatCell(r.sz),
          IntCell(r.tr),
          IntCell(r.tg),
          IntCell(r.tb)};
}

}  // namespace qn
