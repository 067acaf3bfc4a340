// The capability section of the system report, in the order of the device's
// capabilities record.
#pragma once

#include <string>

#include "core/sys_info_records.h"

void AppendCapsReport(const qnD3DCaps8& caps, std::string& text);
