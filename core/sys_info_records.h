// The byte images of the machine description: the OS record, the 320-byte
// processor record, the memory status and the Direct3D 8 shaped device
// records (capabilities, adapter identifier, display mode) with the audio
// device entries. They are published to other programs as they are, so their
// layouts never move.
#pragma once

#include <cstddef>
#include <cstdint>

struct qnOsInfo {
  uint32_t kind;
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  char name[128];
  char service_pack[128];
};

struct qnCpuInfo {
  uint32_t type;
  uint32_t family;
  uint32_t model;
  uint32_t stepping;
  char vendor[16];
  uint32_t measured_mhz;
  uint32_t cpuid;
  uint32_t mmx;
  uint32_t cmov;
  uint32_t sse;
  uint32_t amd3dnow;
  uint32_t processors;
  char brand[256];
  uint32_t registry_mhz;
};
static_assert(sizeof(qnCpuInfo) == 320 && offsetof(qnCpuInfo, vendor) == 16 && offsetof(qnCpuInfo, measured_mhz) == 32 &&
              offsetof(qnCpuInfo, processors) == 56 && offsetof(qnCpuInfo, brand) == 60 &&
              offsetof(qnCpuInfo, registry_mhz) == 316);

// Memory in bytes, saturated to 32 bits as the record has always held it.
struct qnMemoryStatus {
  uint32_t length;
  uint32_t memory_load;  // percent in use
  uint32_t total_physical;
  uint32_t available_physical;
  uint32_t total_page_file;
  uint32_t available_page_file;
  uint32_t total_virtual;
  uint32_t available_virtual;
};

inline constexpr uint32_t kD3dDevTypeHal = 1;
inline constexpr uint32_t kD3dDevTypeRef = 2;

// The capabilities of a Direct3D 8 device, 212 bytes.
struct qnD3DCaps8 {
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
static_assert(sizeof(qnD3DCaps8) == 212);

// The adapter identifier, 1068 bytes. The driver version is a 64-bit number
// stored low half first: product and version in the high half, sub-version
// and build in the low half, 16 bits each.
struct qnD3DAdapterIdentifier8 {
  char Driver[512];
  char Description[512];
  uint32_t DriverVersionLow;
  uint32_t DriverVersionHigh;
  uint32_t VendorId;
  uint32_t DeviceId;
  uint32_t SubSysId;
  uint32_t Revision;
  uint8_t DeviceIdentifier[16];  // a GUID: 32-bit, 16-bit, 16-bit, 8 bytes
  uint32_t WHQLLevel;
};
static_assert(sizeof(qnD3DAdapterIdentifier8) == 1068 && offsetof(qnD3DAdapterIdentifier8, DriverVersionLow) == 1024 &&
              offsetof(qnD3DAdapterIdentifier8, DeviceIdentifier) == 1048);

struct qnD3DDisplayMode {
  uint32_t Width;
  uint32_t Height;
  uint32_t RefreshRate;
  uint32_t Format;  // Direct3D format code (22 X8R8G8B8, 23 R5G6B5, ...)
};
static_assert(sizeof(qnD3DDisplayMode) == 16);

struct qnAudioDeviceEntry {
  char description[256];
  char module[256];
};
static_assert(sizeof(qnAudioDeviceEntry) == 512);

// The Direct3D format codes of the packed display formats.
inline constexpr uint32_t kD3dFmtX8R8G8B8 = 22;
inline constexpr uint32_t kD3dFmtR5G6B5 = 23;
inline constexpr uint32_t kD3dFmtX1R5G5B5 = 24;
