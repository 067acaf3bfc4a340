// Surface converters: turn the level-0 surface of one texture into another
// pixel format. The device's ConvertTexture picks one from
// qnSurfaceConverterTable by source row and destination column.
#pragma once

#include <cstdint>

#include "platform/gfx/resource.h"

class qnD3DDevice;

// Each converts the common part of both surfaces (from their top-left
// corners); 1 on success, 0 on an empty common part or a failed lock (then
// no partial result is reported).
using qnSurfaceConverter = int (*)(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);

int CopySurfaceSameFormat(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);
int ConvertArgbToXrgb(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);
int ConvertXrgbToArgb(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);
int Convert565To4444(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);
int Convert1555To4444(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest);

// Rows and columns in the order A8R8G8B8, X8R8G8B8, A4R4G4B4, X1R5G5B5,
// A1R5G5B5, R5G6B5; null where the conversion is not offered.
inline constexpr int kSurfaceConverterFormats = 6;
extern const qnSurfaceConverter qnSurfaceConverterTable[kSurfaceConverterFormats][kSurfaceConverterFormats];

// The table index of a device format number; -1 for a format not in the table.
int SurfaceConverterIndex(uint32_t format);
