/*
 * Both transfers pass one argument check, then make a single kernel call with one local and one
 * remote range; an error or a short count comes back as 0.
 */
#include "platform/os/peer_memory.h"

#include <sys/uio.h>

namespace pf {

namespace {

bool RangeAcceptable(pid_t pid, uint64_t address, size_t size, const void* buffer) {
  if (pid <= 0 || address == 0 || size == 0 || buffer == nullptr) return false;
  // Subtracting avoids the wrap that address + size could suffer: for size 16 the highest accepted
  // address is UINT64_MAX - 16.
  return address <= UINT64_MAX - size;
}

}  // namespace

size_t ReadPeerMemory(pid_t pid, uint64_t address, size_t size, void* buffer) {
  if (!RangeAcceptable(pid, address, size, buffer)) return 0;
  iovec local{buffer, size};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
  const ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
  return n == static_cast<ssize_t>(size) ? size : 0;
}

size_t WritePeerMemory(pid_t pid, uint64_t address, size_t size, const void* buffer) {
  if (!RangeAcceptable(pid, address, size, buffer)) return 0;
  // iovec has no const form; process_vm_writev only reads the local side.
  iovec local{const_cast<void*>(buffer), size};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
  const ssize_t n = process_vm_writev(pid, &local, 1, &remote, 1, 0);
  return n == static_cast<ssize_t>(size) ? size : 0;
}

}  // namespace pf
