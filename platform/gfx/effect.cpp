/*
 * Creates an effect through the adapter's configured create_effect, answers NotAvailable when
 * there is none, and gives back the adapter reference taken from GetDirect3D before returning.
 */
#include "platform/gfx/effect.h"

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"

namespace pf {

HResult CreateEffect(Device8* device, const void* text, uint32_t length, Effect** out) {
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  if (!device || !text) return Hr::InvalidCall;
  Direct3D8* d3d = nullptr;
  if (!Succeeded(device->GetDirect3D(&d3d))) return Hr::InvalidCall;
  HResult hr = d3d->Config().create_effect ? d3d->Config().create_effect(text, length, out) : Hr::NotAvailable;
  d3d->Release();
  return hr;
}

}  // namespace pf
