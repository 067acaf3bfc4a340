// The plain-text system report (Shift-JIS, CR LF): the system, the devices
// and the settings, and info.txt, which is the report behind a header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Each appends its part of the report to the text and returns the number of
// bytes appended. The text grows as needed, so the settings may change
// between two calls without harm.
size_t BuildSystemReport(std::string& text);
size_t BuildDeviceReport(std::string& text);
size_t BuildConfigReport(std::string& text);

// Writes the header and the three parts to the file (Shift-JIS path), a
// file the player chose, replacing it whole: 1 when written, 0 without the
// device information or when the file cannot be written.
int WriteSystemInfoFile(const char* path);
// The same into the file `below` (a Linux path below `base`, as
// FindInSaveFolder gives it) names beneath `base`: replaced within its folder
// as reached beneath the base, never by a path, for info.txt in the save
// folder.
int WriteSystemInfoFileBeneath(const std::string& base, const std::string& below);
// The same file with the same text, taken now, but written once the
// processor clock is measured (at once when it is), so that the caller does
// not wait for the measurement: 1 when the text was taken (or written), 0
// without the device information or a name.
int WriteSystemInfoFileBeneathOnceMeasured(const std::string& base, const std::string& below);

// The name of a Direct3D format code ("X8R8G8B8", "DXT1", ...; "unknown").
const char* D3dFormatName(uint32_t format);
