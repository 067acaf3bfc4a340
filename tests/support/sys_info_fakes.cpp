/*
 * Supplies canned answers to code that queries the processor, timers, firmware, graphics device
 * and display. The two Typical functions allocate a probe filled with known values, which a test
 * can still change. Reading a fake counter is what moves it, so measured time depends on the
 * number of reads, not on a real clock. FakeDisplay instead installs itself as the display backend
 * and tracks the mode that requests set.
 */
#include "tests/support/sys_info_fakes.h"

#include <cstring>

namespace qvrtest {

namespace {

// Copies exactly four characters in host byte order; on a little-endian machine "Test" becomes
// 0x74736554.
uint32_t Word(const char* four) {
  uint32_t v;
  std::memcpy(&v, four, 4);
  return v;
}

// Leaves the last byte untouched, so the field must be zeroed beforehand to end in NUL, as the
// value-initialised records here are.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

}  // namespace

FakeSystemProbe* FakeSystemProbe::Typical() {
  auto* p = new FakeSystemProbe;
  // Vendor "TestVendorAB" split as EBX, EDX, ECX.
  p->cpuid[0] = {1, Word("Test"), Word("orAB"), Word("Vend")};
  // Signature: type 0, family 6, model 10, stepping 7; MMX, CMOV and SSE.
  p->cpuid[1] = {0x000006A7, 0, 0, (1u << 23) | (1u << 15) | (1u << 25)};
  p->cpuid[0x80000000] = {0x80000001, 0, 0, 0};
  p->cpuid[0x80000001] = {0, 0, 0, 1u << 31};
  p->cycles_per_read = 750000000;  // 750 million cycles between the two reads of 250 ms: 3000 MHz
  p->memory = {8ull << 30, 3ull << 30, 2ull << 30, 1ull << 30};
  return p;
}

// A function the test did not set answers with all registers zero.
pf::CpuidRegisters FakeSystemProbe::Cpuid(uint32_t function) {
  auto it = cpuid.find(function);
  return it == cpuid.end() ? pf::CpuidRegisters{} : it->second;
}

int64_t FakeSystemProbe::PerformanceCounter() {
  if (counter_gate && pf::WaitForOne(*counter_gate, 5000) != pf::kWaitObject0) gate_expired = true;
  // With `stalled_reads` at 3, two reads return the old value; the third brings it to 0, sets the
  // flag and moves the counter again.
  if (stalled_reads > 0) {
    if (--stalled_reads > 0) return counter;
    if (stall_ran_out) *stall_ran_out = true;
  }
  // At the default frequency of 1000000 each forward read adds 125000, an eighth of a second.
  counter += counter_backwards ? -1 : frequency / 8;
  return counter;
}

std::string FakeSystemProbe::DmiText(const char* key) {
  auto it = dmi.find(key);
  return it == dmi.end() ? std::string() : it->second;
}

FakeDeviceProbe* FakeDeviceProbe::Typical() {
  auto* d = new FakeDeviceProbe;
  Put(d->identifier.Driver, "qvrsoft.drv");
  Put(d->identifier.Description, "qvr software device");
  // Each part packs two 16-bit numbers, together giving the version 6.14.10.9001.
  d->identifier.DriverVersionHighPart = (6u << 16) | 14u;
  d->identifier.DriverVersionLowPart = (10u << 16) | 9001u;
  d->identifier.VendorId = 0x1234;
  d->identifier.DeviceId = 0xABCD;
  d->identifier.SubSysId = 0x00112233;
  d->identifier.Revision = 2;
  const uint8_t guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(d->identifier.DeviceIdentifier, guid, 16);
  d->identifier.WhqlLevel = 1;
  qnD3DCaps8& c = d->caps;
  c.DeviceType = pf::DeviceType::Hal;
  c.Caps = 0x00020000;
  c.Caps2 = 0x00080000 | 0x00020000;
  c.PresentationIntervals = 0x80000001;  // immediate and one: several intervals
  c.CursorCaps = 1;
  c.DevCaps = 0x10000 | 0x80000;
  c.RasterCaps = 0x100000 | 0x1;
  c.ZCmpCaps = 0xFF;
  c.SrcBlendCaps = 0x1FFF;
  c.DestBlendCaps = 0x3;
  c.AlphaCmpCaps = 0x80;
  c.TextureCaps = 0x4 | 0x4000;
  c.TextureFilterCaps = 0x2000000 | 0x200;
  c.TextureAddressCaps = 0x1 | 0x4;
  c.LineCaps = 0x2;
  c.MaxTextureWidth = 2048;
  c.MaxTextureHeight = 1024;
  c.MaxTextureRepeat = 8192;
  c.MaxAnisotropy = 16;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = -2048.0f;
  c.GuardBandTop = -2048.0f;
  c.GuardBandRight = 2047.0f;
  c.GuardBandBottom = 2047.5f;
  c.StencilCaps = 0xFF;
  c.FVFCaps = 8 | 0x100000;
  c.TextureOpCaps = 0x8 | 0x2 | 0x2000000;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 4;
  c.VertexProcessingCaps = 0x8 | 0x1;
  c.MaxActiveLights = 8;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxStreams = 16;
  c.VertexShaderVersion = 0xFFFE0101;
  c.PixelShaderVersion = 0xFFFF0104;
  c.MaxPixelShaderValue = 1.0f;
  d->modes = {{640, 480, 60, pf::Fmt::R5G6B5}, {1024, 768, 75, pf::Fmt::X8R8G8B8}};
  d->current = {1024, 768, 75, pf::Fmt::X8R8G8B8};
  qnAudioDeviceEntry a{};
  Put(a.description, "Test Speakers");
  Put(a.module, "testaudio");
  d->audio = {a};
  return d;
}

FakeDisplay::FakeDisplay(pf::DisplayModeInfo desktop, std::vector<pf::DisplayModeInfo> modes)
    : desktop_(desktop), current_(desktop), modes_(std::move(modes)) {
  pf::SetDisplayBackend(this);
}

FakeDisplay::~FakeDisplay() { pf::SetDisplayBackend(nullptr); }

// The request is recorded even when refused, and is not checked against `modes_`. A refresh rate
// of 0 keeps the current one: at 75 Hz, {800, 600, 32, 0} leaves 75.
bool FakeDisplay::SetMode(int32_t width, int32_t height, int32_t bpp, int32_t refresh_rate) {
  requests.push_back({width, height, bpp, refresh_rate});
  if (refuse) return false;
  current_ = {width, height, bpp, refresh_rate != 0 ? refresh_rate : current_.refresh_rate};
  return true;
}

// Ignores `refuse`, so restoring succeeds even while mode changes are refused.
bool FakeDisplay::RestoreDesktopMode() {
  ++restores;
  current_ = desktop_;
  return true;
}

}  // namespace qvrtest
