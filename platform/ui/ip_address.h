// The IP address control: four fields of 0-255 shown "a.b.c.d", read and
// set as one 32-bit address with the first field in the high byte. A field
// may be blank.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

inline constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
inline constexpr UINT IPM_SETADDRESS = WM_USER + 101;  // lParam the address
// lParam: uint32_t* out (blank fields count 0); returns the fields not blank.
inline constexpr UINT IPM_GETADDRESS = WM_USER + 102;
// wParam the field, lParam MAKEIPRANGE(low, high).
inline constexpr UINT IPM_SETRANGE = WM_USER + 103;
inline constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr uint32_t MAKEIPADDRESS(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return ((a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((c & 0xFF) << 8) | (d & 0xFF);
}
constexpr LPARAM MAKEIPRANGE(int low, int high) { return static_cast<LPARAM>(((high & 0xFF) << 8) | (low & 0xFF)); }
constexpr int FIRST_IPADDRESS(uint32_t a) { return static_cast<int>((a >> 24) & 0xFF); }
constexpr int SECOND_IPADDRESS(uint32_t a) { return static_cast<int>((a >> 16) & 0xFF); }
constexpr int THIRD_IPADDRESS(uint32_t a) { return static_cast<int>((a >> 8) & 0xFF); }
constexpr int FOURTH_IPADDRESS(uint32_t a) { return static_cast<int>(a & 0xFF); }

// A field the player typed: the procedure sees the value (-1 for blank) and
// may change it; it is then held to the field's range. EN_CHANGE follows
// through WM_COMMAND.
inline constexpr UINT IPN_FIRST = static_cast<UINT>(-860);
inline constexpr UINT IPN_FIELDCHANGED = IPN_FIRST;

struct NMIPADDRESS {
  NMHDR hdr;
  int32_t iField = 0;
  int32_t iValue = 0;
};

}  // namespace pf
