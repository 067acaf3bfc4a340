/*
 * Prints a Direct3D 8 capability structure as lines of text. Capability words appear in hex, many
 * of them followed by a 0 or 1 for each named bit, and limits appear as decimal or floating-point
 * numbers. Constant tables pair the printed names with their bits, and a small writer walks them
 * and appends to the caller's string. One function decides the order of the fields, and no state
 * is kept between calls.
 */
#include "core/system_report_caps.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace {

struct Flag {
  const char* name;
  // Each table entry is a single bit. A mask of several bits would print 1 as soon as one of them
  // is set.
  uint32_t bit;
};
using Flags = std::initializer_list<Flag>;

// The bits of the capability words, named as the report prints them.
const Flags kCaps2 = {{"CANCALIBRATEGAMMA", 0x00100000},
                      {"CANRENDERWINDOWED", 0x00080000},
                      {"FULLSCREENGAMMA", 0x00020000},
                      {"NO2DDURING3DSCENE", 0x00000002}};
const Flags kCursorCaps = {{"COLOR", 0x1}, {"LOWRES", 0x2}};
// Entries print in the order they stand here, alphabetical rather than by bit. A word of
// 0x00010000 shows 1 for HWTRANSFORMANDLIGHT and 0 for the other 17, and a bit with no entry is
// visible only in the hex value.
const Flags kDevCaps = {
    {"CANBLTSYSTONONLOCAL", 0x20000},    {"CANRENDERAFTERFLIP", 0x800},     {"DRAWPRIMTLVERTEX", 0x400},
    {"EXECUTESYSTEMMEMORY", 0x10},       {"EXECUTEVIDEOMEMORY", 0x20},      {"HWRASTERIZATION", 0x80000},
    {"HWTRANSFORMANDLIGHT", 0x10000},    {"NPATCHES", 0x1000000},           {"PUREDEVICE", 0x100000},
    {"QUINTICRTPATCHES", 0x200000},      {"RTPATCHES", 0x400000},           {"RTPATCHHANDLEZERO", 0x800000},
    {"SEPARATETEXTUREMEMORIES", 0x4000}, {"TEXTURENONLOCALVIDMEM", 0x1000}, {"TEXTURESYSTEMMEMORY", 0x100},
    {"TEXTUREVIDEOMEMORY", 0x200},       {"TLVERTEXSYSTEMMEMORY", 0x40},    {"TLVERTEXVIDEOMEMORY", 0x80}};
// The cull modes are separate bits, so a device that offers all three has 0x70 set: CULLNONE 0x10,
// CULLCW 0x20 and CULLCCW 0x40.
const Flags kPrimitiveMiscCaps = {{"BLENDOP", 0x800},     {"CLIPPLANESCALEDPOINTS", 0x100},
                                  {"CLIPTLVERTS", 0x200}, {"COLORWRITEENABLE", 0x80},
                                  {"CULLCCW", 0x40},      {"CULLCW", 0x20},
                                  {"CULLNONE", 0x10},     {"LINEPATTERNREP", 0x4},
                                  {"MASKZ", 0x2},         {"TSSARGTEMP", 0x400}};
// A word of 0x00000181 shows 1 for DITHER (0x1), FOGVERTEX (0x80) and FOGTABLE (0x100).
const Flags kRasterCaps = {{"ANISOTROPY", 0x20000},
                           {"ANTIALIASEDGES", 0x1000},
                           {"COLORPERSPECTIVE", 0x400000},
                           {"DITHER", 0x1},
                           {"FOGRANGE", 0x10000},
                           {"FOGTABLE", 0x100},
                           {"FOGVERTEX", 0x80},
                           {"MIPMAPLODBIAS", 0x2000},
                           {"PAT", 0x8},
                           {"STRETCHBLTMULTISAMPLE", 0x800000},
                           {"WBUFFER", 0x40000},
                           {"D3DPRASTERCAPS_WFOG", 0x100000},
                           {"ZBIAS", 0x4000},
                           {"ZBUFFERLESSHSR", 0x8000},
                           {"ZFOG", 0x200000},
                           {"ZTEST", 0x10}};
// Shared by the depth and the alpha comparison words. The eight functions fill the low byte, so
// 0xFF means all of them.
const Flags kCmpCaps = {{"ALWAYS", 0x80}, {"EQUAL", 0x4},     {"GREATER", 0x10}, {"GREATEREQUAL", 0x40},
                        {"LESS", 0x2},    {"LESSEQUAL", 0x8}, {"NEVER", 0x1},    {"NOTEQUAL", 0x20}};
// Shared by the source and destination words. A value of 0x32 means ONE (0x2), SRCALPHA (0x10) and
// INVSRCALPHA (0x20); usual alpha blending needs SRCALPHA in the source word and INVSRCALPHA in
// the destination word.
const Flags kBlendCaps = {{"BOTHINVSRCALPHA", 0x1000},
                          {"BOTHSRCALPHA", 0x800},
                          {"DESTALPHA", 0x40},
                          {"DESTCOLOR", 0x100},
                          {"INVDESTALPHA", 0x80},
                          {"INVDESTCOLOR", 0x200},
                          {"INVSRCALPHA", 0x20},
                          {"INVSRCCOLOR", 0x8},
                          {"ONE", 0x2},
                          {"SRCALPHA", 0x10},
                          {"SRCALPHASAT", 0x400},
                          {"SRCCOLOR", 0x4},
                          {"ZERO", 0x1}};
// All four bits together make 0x00084208.
const Flags kShadeCaps = {
    {"ALPHAGOURAUDBLEND", 0x4000}, {"COLORGOURAUDRGB", 0x8}, {"FOGGOURAUD", 0x80000}, {"SPECULARGOURAUDRGB", 0x200}};
// Some of these bits state a limit rather than an ability: a 1 for SQUAREONLY means that textures
// must be square, and POW2 asks for power-of-two sizes.
const Flags kTextureCaps = {{"ALPHA", 0x4},
                            {"ALPHAPALETTE", 0x80},
                            {"CUBEMAP", 0x800},
                            {"CUBEMAP_POW2", 0x20000},
                            {"MIPCUBEMAP", 0x10000},
                            {"MIPMAP", 0x4000},
                            {"MIPVOLUMEMAP", 0x8000},
                            {"NONPOW2CONDITIONAL", 0x100},
                            {"PERSPECTIVE", 0x1},
                            {"POW2", 0x2},
                            {"PROJECTED", 0x400},
                            {"SQUAREONLY", 0x20},
                            {"TEXREPEATNOTSCALEDBYSIZE", 0x40},
                            {"VOLUMEMAP", 0x2000},
                            {"VOLUMEMAP_POW2", 0x40000}};
// One table serves the plain, cube and volume texture words. Minifying filters start at bit 8,
// mipmap filters at bit 16 and magnifying filters at bit 24, so 0x03030300 means point and linear
// filtering for all three.
const Flags kFilterCaps = {
    {"MAGFAFLATCUBIC", 0x8000000}, {"MAGFANISOTROPIC", 0x4000000}, {"MAGFGAUSSIANCUBIC", 0x10000000},
    {"MAGFLINEAR", 0x2000000},     {"MAGFPOINT", 0x1000000},       {"MINFANISOTROPIC", 0x400},
    {"MINFLINEAR", 0x200},         {"MINFPOINT", 0x100},           {"MIPFLINEAR", 0x20000},
    {"MIPFPOINT", 0x10000}};
// Used for plain and volume textures. INDEPENDENTUV is not an addressing mode of its own: it says
// that u and v may use different modes.
const Flags kAddressCaps = {{"BORDER", 0x8}, {"CLAMP", 0x4},       {"INDEPENDENTUV", 0x10},
                            {"MIRROR", 0x2}, {"MIRRORONCE", 0x20}, {"WRAP", 0x1}};
const Flags kLineCaps = {{"ALPHACMP", 0x8}, {"BLEND", 0x4}, {"FOG", 0x10}, {"TEXTURE", 0x1}, {"ZTEST", 0x2}};
// INCRSAT and DECRSAT stop at the ends of the stencil range, while INCR and DECR wrap around.
const Flags kStencilCaps = {{"DECR", 0x80},   {"DECRSAT", 0x10}, {"INCR", 0x40},   {"INCRSAT", 0x8},
                            {"INVERT", 0x20}, {"KEEP", 0x1},     {"REPLACE", 0x4}, {"ZERO", 0x2}};
// Each bit is 1 shifted left by the Direct3D operation number less one: MODULATE is operation 4
// and so has bit 0x8, and LERP is operation 26 with 0x2000000.
const Flags kTextureOpCaps = {{"ADD", 0x40},
                              {"ADDSIGNED", 0x80},
                              {"ADDSIGNED2X", 0x100},
                              {"ADDSMOOTH", 0x400},
                              {"BLENDCURRENTALPHA", 0x8000},
                              {"BLENDDIFFUSEALPHA", 0x800},
                              {"BLENDFACTORALPHA", 0x2000},
                              {"BLENDTEXTUREALPHA", 0x1000},
                              {"BLENDTEXTUREALPHAPM", 0x4000},
                              {"BUMPENVMAP", 0x200000},
                              {"BUMPENVMAPLUMINANCE", 0x400000},
                              {"DISABLE", 0x1},
                              {"DOTPRODUCT3", 0x800000},
                              {"LERP", 0x2000000},
                              {"MODULATE", 0x8},
                              {"MODULATE2X", 0x10},
                              {"MODULATE4X", 0x20},
                              {"MODULATEALPHA_ADDCOLOR", 0x20000},
                              {"MODULATECOLOR_ADDALPHA", 0x40000},
                              {"MODULATEINVALPHA_ADDCOLOR", 0x80000},
                              {"MODULATEINVCOLOR_ADDALPHA", 0x100000},
                              {"MULTIPLYADD", 0x1000000},
                              {"PREMODULATE", 0x10000},
                              {"SELECTARG1", 0x2},
                              {"SELECTARG2", 0x4},
                              {"SUBTRACT", 0x200}};
// NO_VSDT_UBYTE4 is a negative flag: a 1 means the device lacks the UBYTE4 vertex type.
const Flags kVertexProcessingCaps = {{"DIRECTIONALLIGHTS", 0x8}, {"LOCALVIEWER", 0x20}, {"MATERIALSOURCE7", 0x2},
                                     {"POSITIONALLIGHTS", 0x10}, {"TEXGEN", 0x1},       {"TWEENING", 0x40},
                                     {"NO_VSDT_UBYTE4", 0x80}};

constexpr uint32_t kReadScanline = 0x00020000;
// The low 16 bits of the FVF word hold a number, the count of texture coordinate sets, not
// separate flags.
constexpr uint32_t kTexCoordCountMask = 0x0000FFFF;
constexpr uint32_t kFvfDoNotStripElements = 0x00080000;
constexpr uint32_t kFvfPSize = 0x00100000;

// Only refers to the string it appends to, so it must not outlive it; AppendCapsReport makes one
// for the length of a call.
class Writer {
 public:
  explicit Writer(std::string& text) : text_(text) {}

  // The attribute counts the implicit object as argument 1, so the format is number 2 and the
  // first value number 3.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Room for one line at a time: text beyond 511 bytes is cut, so a longer field would need a
    // larger buffer.
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the whole line would have had, not what fitted. For a result of
    // 600 the copy is held to 511 bytes, leaving out the terminator, and an error appends nothing.
    if (n > 0)
      text_.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1);
  }
  // With kCursorCaps, a value of 0x1 gives "[CursorCaps] : 00000001", then "COLOR : 1" and "LOWRES
  // : 0", both indented. The empty default list leaves just the hex line, for words with no table.
  void Word(const char* name, uint32_t value, const Flags& flags = {}) {
    Line("[%s] : %08x\r\n", name, value);
    for (const Flag& f : flags) Line("  %s : %d\r\n", f.name, (value & f.bit) != 0 ? 1 : 0);
  }
  // Prints as a signed decimal, so a limit of 0xFFFFFFFF comes out as -1.
  void Number(const char* name, uint32_t value) { Line("[%s] : %d\r\n", name, static_cast<int>(value)); }
  void Real(const char* name, float value) { Line("[%s] : %f\r\n", name, static_cast<double>(value)); }

 private:
  std::string& text_;
};

}  // namespace

// Appends after whatever text already holds and only reads the structure. The order of the calls
// is the order of the report.
void AppendCapsReport(const qnD3DCaps8& c, std::string& text) {
  Writer w(text);
  // Any device type other than Hal is printed as REF.
  w.Line("[DeviceType] : %s\r\n", c.DeviceType == pf::DeviceType::Hal ? "HAL" : "REF");
  w.Word("Caps", c.Caps);
  if (c.Caps == kReadScanline) w.Line("  READ_SCANLINE : %d\r\n", 1);
  w.Word("Caps2", c.Caps2, kCaps2);
  w.Word("Caps3", c.Caps3);
  w.Word("PresentationIntervals", c.PresentationIntervals);
  switch (c.PresentationIntervals) {
    case 1: w.Line("  INTERVAL_ONE\r\n"); break;
    case 2: w.Line("  INTERVAL_TWO\r\n"); break;
    case 4: w.Line("  INTERVAL_THREE\r\n"); break;
    case 8: w.Line("  INTERVAL_FOUR\r\n"); break;
    case 0x80000000u: w.Line("  INTERVAL_IMMEDIATE\r\n"); break;
    default: w.Line("  unknown\r\n"); break;
  }
  w.Word("CursorCaps", c.CursorCaps, kCursorCaps);
  w.Word("DevCaps", c.DevCaps, kDevCaps);
  w.Word("PrimitiveMiscCaps", c.PrimitiveMiscCaps, kPrimitiveMiscCaps);
  w.Word("RasterCaps", c.RasterCaps, kRasterCaps);
  w.Word("ZCmpCaps", c.ZCmpCaps, kCmpCaps);
  w.Word("SrcBlendCaps", c.SrcBlendCaps, kBlendCaps);
  w.Word("DestBlendCaps", c.DestBlendCaps, kBlendCaps);
  w.Word("AlphaCmpCaps", c.AlphaCmpCaps, kCmpCaps);
  w.Word("ShadeCaps", c.ShadeCaps, kShadeCaps);
  w.Word("TextureCaps", c.TextureCaps, kTextureCaps);
  w.Word("TextureFilterCaps", c.TextureFilterCaps, kFilterCaps);
  w.Word("CubeTextureFilterCaps", c.CubeTextureFilterCaps, kFilterCaps);
  w.Word("VolumeTextureFilterCaps", c.VolumeTextureFilterCaps, kFilterCaps);
  w.Word("TextureAddressCaps", c.TextureAddressCaps, kAddressCaps);
  w.Word("VolumeTextureAddressCaps", c.VolumeTextureAddressCaps, kAddressCaps);
  w.Word("LineCaps", c.LineCaps, kLineCaps);
  // Width and height share one line, so this goes through Line directly instead of two Number
  // calls.
  w.Line("[MaxTexture] : %d x %d\r\n", static_cast<int>(c.MaxTextureWidth), static_cast<int>(c.MaxTextureHeight));
  w.Number("MaxVolumeExtent", c.MaxVolumeExtent);
  w.Number("MaxTextureRepeat", c.MaxTextureRepeat);
  w.Number("MaxTextureAspectRatio", c.MaxTextureAspectRatio);
  w.Number("MaxAnisotropy", c.MaxAnisotropy);
  w.Real("MaxVertexW", c.MaxVertexW);
  w.Line("[GuardBand] : %f, %f, %f, %f\r\n", static_cast<double>(c.GuardBandLeft), static_cast<double>(c.GuardBandTop),
         static_cast<double>(c.GuardBandRight), static_cast<double>(c.GuardBandBottom));
  w.Real("ExtentsAdjust", c.ExtentsAdjust);
  w.Word("StencilCaps", c.StencilCaps, kStencilCaps);
  // The list built in the call lives until the call ends, which is long enough because Word does
  // not keep it.
  w.Word("FVFCaps", c.FVFCaps, {{"DONOTSTRIPELEMENTS", kFvfDoNotStripElements}, {"PSIZE", kFvfPSize}});
  // Kept out of the list above because the mask covers a count. The line shows 1 for any count
  // above zero; the count itself is in the last four hex digits of the word, so 00080008 means 8
  // sets.
  w.Line("  TEXCOORDCOUNTMASK : %d\r\n", (c.FVFCaps & kTexCoordCountMask) != 0 ? 1 : 0);
  w.Word("TextureOpCaps", c.TextureOpCaps, kTextureOpCaps);
  w.Number("MaxTextureBlendStages", c.MaxTextureBlendStages);
  w.Number("MaxSimultaneousTextures", c.MaxSimultaneousTextures);
  w.Word("VertexProcessingCaps", c.VertexProcessingCaps, kVertexProcessingCaps);
  w.Number("MaxActiveLights", c.MaxActiveLights);
  w.Number("MaxUserClipPlanes", c.MaxUserClipPlanes);
  w.Number("MaxVertexBlendMatrices", c.MaxVertexBlendMatrices);
  w.Number("MaxVertexBlendMatrixIndex", c.MaxVertexBlendMatrixIndex);
  w.Real("MaxPointSize", c.MaxPointSize);
  w.Number("MaxPrimitiveCount", c.MaxPrimitiveCount);
  w.Number("MaxVertexIndex", c.MaxVertexIndex);
  w.Number("MaxStreams", c.MaxStreams);
  w.Number("MaxStreamStride", c.MaxStreamStride);
  // Shader versions stay in hex because the number is packed: the lowest byte is the minor version
  // and the next one the major, so FFFE0101 is vertex shader 1.1.
  w.Word("VertexShaderVersion", c.VertexShaderVersion);
  w.Number("MaxVertexShaderConst", c.MaxVertexShaderConst);
  // Packed the same way, with FFFF in the upper half: FFFF0104 is pixel shader 1.4.
  w.Word("PixelShaderVersion", c.PixelShaderVersion);
  w.Real("MaxPixelShaderValue", c.MaxPixelShaderValue);
}
