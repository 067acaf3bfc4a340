/*
 * Hands a descriptor from holder to holder, closing the one held before unless it is the same
 * number.
 */
#include "platform/os/descriptor.h"

#include <unistd.h>

namespace pf {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void Descriptor::Reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

}  // namespace pf
