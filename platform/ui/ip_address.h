// The IP address control: four fields of 0-255 shown "a.b.c.d", read and
// set as one 32-bit address with the first field in the high byte. A field
// may be blank.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

#define PF_IP_ADDRESS_MESSAGES(X)                                                   \
  X(IPM_CLEARADDRESS, pf::UserMessageNumber(100))                                   \
  X(IPM_SETADDRESS, pf::UserMessageNumber(101)) /* lParam the address */            \
  /* lParam: uint32_t* out (blank fields count 0); returns the fields not blank. */ \
  X(IPM_GETADDRESS, pf::UserMessageNumber(102))                                     \
  /* wParam the field, lParam MAKEIPRANGE(low, high). */                            \
  X(IPM_SETRANGE, pf::UserMessageNumber(103))                                       \
  X(IPM_ISBLANK, pf::UserMessageNumber(105))
PF_DEFINE_WINDOW_MESSAGES(kIpAddressWindowMessages, PF_IP_ADDRESS_MESSAGES)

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
