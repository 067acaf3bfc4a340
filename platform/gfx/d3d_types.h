// Numbers, records and result codes of the Direct3D-8-shaped software device.
//
// The engine drives the device with the numbers of the original interface
// (format 21, render state 27, result 0x88760868, ...), and some records are
// published byte for byte (the capability record, the adapter identifier), so
// every value and layout here is fixed. Names are our own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/ui_types.h"

namespace pf {

using HResult = int32_t;

// Result codes the engine tests.
namespace Hr {
inline constexpr HResult Ok = 0;
// The failure codes have the top bit set and do not fit a signed 32-bit literal, so each is
// written unsigned and cast. The cast keeps the bit pattern and makes the value negative, which
// Succeeded relies on.
inline constexpr HResult Fail = static_cast<HResult>(0x80004005u);
inline constexpr HResult OutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult InvalidCall = static_cast<HResult>(0x8876086Cu);
inline constexpr HResult NotAvailable = static_cast<HResult>(0x8876086Au);
inline constexpr HResult DeviceLost = static_cast<HResult>(0x88760868u);
inline constexpr HResult DeviceNotReset = static_cast<HResult>(0x88760869u);
inline constexpr HResult OutOfVideoMemory = static_cast<HResult>(0x8876017Cu);
inline constexpr HResult WrongTextureFormat = static_cast<HResult>(0x88760818u);
}  // namespace Hr

// Tests the sign and not equality with Ok, so a positive code counts as success too. DeviceLost,
// 0x88760868, reads as -2005530520 and fails the test.
inline constexpr bool Succeeded(HResult hr) { return hr >= 0; }

// Pixel formats.
namespace Fmt {
// The enums here are unscoped with a fixed uint32_t base, so values go into dword fields such as
// SurfaceDesc::Format without a cast. The enclosing namespace keeps equal names apart, such as
// TexOp::Add and BlendOp::Add.
enum : uint32_t {
  Unknown = 0,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  D32 = 71,
  D16 = 80,
  // Index widths share one number space with the pixel formats, so one Format field can describe
  // an index buffer as well as a surface.
  Index16 = 101,
  Index32 = 102,
  VertexData = 100,
};
}  // namespace Fmt

namespace Pool {
enum : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };
}

namespace Usage {
// Single bits, combined with OR and tested with AND, unlike the Pool and ResourceType values,
// which are plain numbers to compare for equality.
enum : uint32_t { RenderTarget = 0x1, DepthStencil = 0x2, WriteOnly = 0x8, SoftwareProcessing = 0x10 };
}

namespace ResourceType {
enum : uint32_t {
  Surface = 1,
  Volume = 2,
  Texture = 3,
  VolumeTexture = 4,
  CubeTexture = 5,
  VertexBuffer = 6,
  IndexBuffer = 7
};
}

namespace DeviceType {
enum : uint32_t { Hal = 1, Ref = 2, Sw = 3 };
}

// CreateDevice behaviour flags.
namespace Behavior {
enum : uint32_t {
  FpuPreserve = 0x2,
  Multithreaded = 0x4,
  PureDevice = 0x10,
  SoftwareVertexProcessing = 0x20,
  HardwareVertexProcessing = 0x40,
  MixedVertexProcessing = 0x80,
};
}

namespace SwapEffect {
enum : uint32_t { Discard = 1, Flip = 2, Copy = 3, CopyVsync = 4 };
}

namespace PresentFlag {
enum : uint32_t { LockableBackBuffer = 0x1 };
}

namespace Clear {
enum : uint32_t { Target = 0x1, ZBuffer = 0x2, Stencil = 0x4 };
}

namespace Lock {
enum : uint32_t { ReadOnly = 0x10, NoSysLock = 0x800, NoOverwrite = 0x1000, Discard = 0x2000, NoDirtyUpdate = 0x8000 };
}

namespace Prim {
enum : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };
}

// Flexible vertex format bits.
namespace Fvf {
enum : uint32_t {
  // The position kind is a number held in bits 1 to 3, not a set of flags: mask first, then
  // compare. XyzB1 (0x006) contains the bits of both Xyz and XyzRhw, so a bare AND with Xyz would
  // also accept it. For 0x142 the mask leaves 0x002, which is Xyz, and the rest is Diffuse and one
  // texture coordinate set.
  PositionMask = 0x00E,
  Xyz = 0x002,
  XyzRhw = 0x004,
  XyzB1 = 0x006,
  XyzB5 = 0x00E,
  Normal = 0x010,
  PSize = 0x020,
  Diffuse = 0x040,
  Specular = 0x080,
  // The number of texture coordinate sets is a count in bits 8 to 11, read as (fvf & TexCountMask)
  // >> TexCountShift. 0x200 gives 2 sets; Tex1 is the count 1 already shifted.
  TexCountMask = 0xF00,
  TexCountShift = 8,
  Tex1 = 0x100,
};
}

// Render states (every number the device stores; unknown numbers below the
// table size are stored too, so a state round-trips whatever it is).
namespace Rs {
enum : uint32_t {
  // Takes a ZBuffer value and not just a boolean: UseW is 2, so a comparison with 1 would miss it.
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  LinePattern = 10,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  LastPixel = 16,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  ZVisible = 30,
  FogColor = 34,
  FogTableMode = 35,
  // FogStart, FogEnd and FogDensity carry the bits of a float in the state's dword: 1.0f is stored
  // as 0x3F800000. Copy the bits across; a numeric cast would give a different value.
  FogStart = 36,
  FogEnd = 37,
  FogDensity = 38,
  EdgeAntialias = 40,
  ZBias = 47,
  RangeFogEnable = 48,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  TextureFactor = 60,
  // First of eight consecutive states, one per texture coordinate set: set n is Wrap0 + n, which
  // fills 128 to 135, right up to Clipping.
  Wrap0 = 128,
  Clipping = 136,
  Lighting = 137,
  Ambient = 139,
  FogVertexMode = 140,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  VertexBlend = 151,
  ClipPlaneEnable = 152,
  SoftwareVertexProcessing = 153,
  PointSize = 154,
  PointSizeMin = 155,
  PointSpriteEnable = 156,
  PointScaleEnable = 157,
  PointScaleA = 158,
  PointScaleB = 159,
  PointScaleC = 160,
  MultisampleAntialias = 161,
  MultisampleMask = 162,
  PatchEdgeStyle = 163,
  PatchSegments = 164,
  DebugMonitorToken = 165,
  PointSizeMax = 166,
  IndexedVertexBlendEnable = 167,
  ColorWriteEnable = 168,
  TweenFactor = 170,
  BlendOp = 171,
  PositionOrder = 172,
  NormalOrder = 173,
  // One past the highest state, 173, so an array of this size can be indexed by the state number
  // itself. The gaps in the numbering get slots too. A state added above 173 must raise it.
  Count = 174,
};
}  // namespace Rs

// Texture-stage states.
namespace Tss {
enum : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  BumpEnvMat00 = 7,
  BumpEnvMat01 = 8,
  BumpEnvMat10 = 9,
  BumpEnvMat11 = 10,
  TexCoordIndex = 11,
  AddressU = 13,
  AddressV = 14,
  BorderColor = 15,
  MagFilter = 16,
  MinFilter = 17,
  MipFilter = 18,
  MipMapLodBias = 19,
  MaxMipLevel = 20,
  MaxAnisotropy = 21,
  BumpEnvLScale = 22,
  BumpEnvLOffset = 23,
  TextureTransformFlags = 24,
  AddressW = 25,
  ColorArg0 = 26,
  AlphaArg0 = 27,
  ResultArg = 28,
  // One past ResultArg, for arrays indexed by state number; slots 0 and 12 have no name here.
  Count = 29,
};
}  // namespace Tss

// ClipAndProject copies texture coordinates with a literal 8, so a change here does not carry over
// to it.
inline constexpr uint32_t kMaxTextureStages = 8;

namespace TexOp {
enum : uint32_t {
  // Numbering starts at 1, so a zero-filled stage table holds no valid operation and needs its
  // defaults written.
  Disable = 1,
  SelectArg1 = 2,
  SelectArg2 = 3,
  Modulate = 4,
  Modulate2x = 5,
  Modulate4x = 6,
  Add = 7,
  AddSigned = 8,
  AddSigned2x = 9,
  Subtract = 10,
  AddSmooth = 11,
  BlendDiffuseAlpha = 12,
  BlendTextureAlpha = 13,
  BlendFactorAlpha = 14,
  BlendTextureAlphaPm = 15,
  BlendCurrentAlpha = 16,
  // Not advertised by the software device (a stage given one selects its first argument).
  PreModulate = 17,
  ModulateAlphaAddColor = 18,
  ModulateColorAddAlpha = 19,
  ModulateInvAlphaAddColor = 20,
  ModulateInvColorAddAlpha = 21,
  BumpEnvMap = 22,
  BumpEnvMapLuminance = 23,
  DotProduct3 = 24,
  // This and Lerp take a third operand, from ColorArg0 or AlphaArg0, whose state numbers (26 and
  // 27) lie apart from those of the other two arguments.
  MultiplyAdd = 25,
  Lerp = 26,
};
}

namespace TexArg {
enum : uint32_t {
  // The low four bits choose the source and the two bits above modify it, so mask before
  // comparing. 0x32 is Texture with AlphaReplicate and Complement: 0x32 & 0x0F leaves 2. Zero is a
  // valid argument, Diffuse.
  SelectMask = 0x0F,
  Diffuse = 0,
  Current = 1,
  Texture = 2,
  TFactor = 3,
  Specular = 4,
  Temp = 5,
  Complement = 0x10,
  AlphaReplicate = 0x20,
};
}

namespace Address {
enum : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
}

namespace Filter {
enum : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3, FlatCubic = 4, GaussianCubic = 5 };
}

namespace Blend {
enum : uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  SrcAlphaSat = 11,
  BothSrcAlpha = 12,
  BothInvSrcAlpha = 13,
};
}

namespace BlendOp {
// These are the values; Rs::BlendOp, 171, is the number of the state that takes them.
enum : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
}

namespace Cmp {
// Value minus one is a three-bit set: 1 for less, 2 for equal, 4 for greater. LessEqual gives 3 =
// 1 + 2, NotEqual gives 5 = 1 + 4, and Always gives 7. Renumbering would break that pattern.
enum : uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8
};
}

namespace Cull {
// Names the winding that is dropped, not the one kept. It depends on ClipAndProject emitting its
// pieces in the winding of the source triangle.
enum : uint32_t { None = 1, Cw = 2, Ccw = 3 };
}

namespace FillMode {
enum : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
}

namespace ShadeMode {
enum : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
}

namespace FogMode {
enum : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
}

// Values of the depth-buffer state.
namespace ZBuffer {
enum : uint32_t { Off = 0, On = 1, UseW = 2 };
}

namespace MaterialSource {
enum : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
}

// Capability bits the engine reads.
namespace CapsBit {
inline constexpr uint32_t ReadScanline = 0x20000;   // Caps
inline constexpr uint32_t AntialiasEdges = 0x1000;  // RasterCaps
}  // namespace CapsBit

// The upper half marks the shader kind and the lower half holds one byte each for major and minor:
// (1, 1) gives 0xFFFE0101. A minor of 256 or more would carry into the major byte.
inline constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u + major * 256u + minor;
}
// (1, 4) gives 0xFFFF0104. Any pixel version with byte-sized parts is above every such vertex
// version, so order comparisons make sense only within one kind.
inline constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u + major * 256u + minor;
}

// The capability record: 53 dwords in this order.
struct Caps8 {
  uint32_t DeviceType;
  uint32_t AdapterOrdinal;
  uint32_t Caps;
  uint32_t Caps2;
  uint32_t Caps3;
  uint32_t PresentationIntervals;
  uint32_t CursorCaps;
  uint32_t DevCaps;
  uint32_t PrimitiveMiscCaps;
  uint32_t RasterCaps;
  uint32_t ZCmpCaps;
  uint32_t SrcBlendCaps;
  uint32_t DestBlendCaps;
  uint32_t AlphaCmpCaps;
  uint32_t ShadeCaps;
  uint32_t TextureCaps;
  uint32_t TextureFilterCaps;
  uint32_t CubeTextureFilterCaps;
  uint32_t VolumeTextureFilterCaps;
  uint32_t TextureAddressCaps;
  uint32_t VolumeTextureAddressCaps;
  uint32_t LineCaps;
  uint32_t MaxTextureWidth;
  uint32_t MaxTextureHeight;
  uint32_t MaxVolumeExtent;
  uint32_t MaxTextureRepeat;
  uint32_t MaxTextureAspectRatio;
  uint32_t MaxAnisotropy;
  float MaxVertexW;
  float GuardBandLeft;
  float GuardBandTop;
  float GuardBandRight;
  float GuardBandBottom;
  float ExtentsAdjust;
  uint32_t StencilCaps;
  uint32_t FVFCaps;
  uint32_t TextureOpCaps;
  uint32_t MaxTextureBlendStages;
  uint32_t MaxSimultaneousTextures;
  uint32_t VertexProcessingCaps;
  uint32_t MaxActiveLights;
  uint32_t MaxUserClipPlanes;
  uint32_t MaxVertexBlendMatrices;
  uint32_t MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  uint32_t MaxPrimitiveCount;
  uint32_t MaxVertexIndex;
  uint32_t MaxStreams;
  uint32_t MaxStreamStride;
  uint32_t VertexShaderVersion;
  uint32_t MaxVertexShaderConst;
  uint32_t PixelShaderVersion;
  float MaxPixelShaderValue;
};
// 53 fields of 4 bytes make 212 with no padding. This catches an added, dropped or widened field,
// but not two fields swapped.
static_assert(sizeof(Caps8) == 212);

// The adapter identifier: 1,068 bytes with the driver version as two dwords
// (the record is packed on 4 bytes).
struct AdapterIdentifier8 {
  char Driver[512];
  char Description[512];
  // Starts at offset 1024. A single 64-bit field would raise the alignment to 8 and pad the record
  // from 1068 to 1072 bytes.
  uint32_t DriverVersionLowPart;
  uint32_t DriverVersionHighPart;
  uint32_t VendorId;
  uint32_t DeviceId;
  uint32_t SubSysId;
  uint32_t Revision;
  uint8_t DeviceIdentifier[16];
  uint32_t WhqlLevel;
};
// 1024 bytes of text, six dwords (24), 16 identifier bytes and a last dword (4) add up to 1068.
static_assert(sizeof(AdapterIdentifier8) == 1068);

struct DisplayMode {
  uint32_t Width;
  uint32_t Height;
  uint32_t RefreshRate;
  uint32_t Format;
};
static_assert(sizeof(DisplayMode) == 16);

class PresentWindow;

struct PresentParameters {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  uint32_t BackBufferFormat;
  uint32_t BackBufferCount;
  uint32_t MultiSampleType;
  uint32_t SwapEffect;
  // Makes the record's size depend on the platform: with 8-byte pointers it is 56 bytes, with
  // 4-byte ones 52. The six dwords before it end at offset 24, so no padding appears in either
  // case.
  PresentWindow* DeviceWindow;  // pointer-wide in place of the window handle
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  uint32_t AutoDepthStencilFormat;
  uint32_t Flags;
  uint32_t FullScreenRefreshRateInHz;
  uint32_t FullScreenPresentationInterval;
};

// Project maps -1..1 after the divide onto this rectangle, with y flipped: with X and Y 0 and a
// size of 640 by 480, the point (0, 1) lands at (320, 0). Depth 0..1 maps linearly onto
// MinZ..MaxZ.
struct Viewport8 {
  uint32_t X;
  uint32_t Y;
  uint32_t Width;
  uint32_t Height;
  float MinZ;
  float MaxZ;
};

struct SurfaceDesc {
  uint32_t Format;
  uint32_t Type;
  uint32_t Usage;
  uint32_t Pool;
  uint32_t Size;
  uint32_t MultiSampleType;
  uint32_t Width;
  uint32_t Height;
};

struct LockedRect {
  // Bytes from one row to the next, which may exceed the width times the pixel size, so step rows
  // by this value.
  int32_t Pitch;
  void* Bits;
};

struct RasterStatus {
  int32_t InVBlank;
  uint32_t ScanLine;
};

// Two corners and not an origin with a size: the width is x2 - x1, which is negative when the
// corners are swapped.
struct ClearRect {
  int32_t x1;
  int32_t y1;
  int32_t x2;
  int32_t y2;
};

// The first five fields match IndexBufferDesc and the start of SurfaceDesc in order and type; only
// the tail differs.
struct VertexBufferDesc {
  uint32_t Format;
  uint32_t Type;
  uint32_t Usage;
  uint32_t Pool;
  uint32_t Size;
  uint32_t FVF;
};

struct IndexBufferDesc {
  uint32_t Format;
  uint32_t Type;
  uint32_t Usage;
  uint32_t Pool;
  uint32_t Size;
};

inline constexpr uint32_t kSdkVersion = 220;

}  // namespace pf
