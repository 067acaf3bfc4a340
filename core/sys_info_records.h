// The byte images of the machine description: the OS record, the 320-byte
// processor record, the memory status and the audio device entries, with
// the device layer's records (capabilities, adapter identifier, display mode). They are published to other programs as
// they are, so their layouts never move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/d3d_types.h"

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
static_assert(sizeof(qnCpuInfo) == 320 && offsetof(qnCpuInfo, vendor) == 16 &&
              offsetof(qnCpuInfo, measured_mhz) == 32 && offsetof(qnCpuInfo, processors) == 56 &&
              offsetof(qnCpuInfo, brand) == 60 && offsetof(qnCpuInfo, registry_mhz) == 316);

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

// The device layer's records, published as they are.
using qnD3DCaps8 = pf::Caps8;
using qnD3DAdapterIdentifier8 = pf::AdapterIdentifier8;
using qnD3DDisplayMode = pf::DisplayMode;

struct qnAudioDeviceEntry {
  char description[256];
  char module[256];
};
static_assert(sizeof(qnAudioDeviceEntry) == 512);
