// Another process's memory, for the script debugger's link: reads and writes
// of a range in a process that this user may trace (the kernel checks).
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>

namespace pf {

// A process as the kernel numbers it.
using ProcessId = pid_t;

// Bytes moved: `size` on success, 0 when the process or the range cannot be
// reached. A range that starts at 0 or wraps the address space is refused
// before the kernel is asked.
size_t ReadPeerMemory(ProcessId pid, uint64_t address, size_t size, void* buffer);
size_t WritePeerMemory(ProcessId pid, uint64_t address, size_t size, const void* buffer);

}  // namespace pf
