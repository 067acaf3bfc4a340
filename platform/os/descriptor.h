// An open file descriptor that closes itself: the one holder of a bare
// descriptor in the platform's file code (a folder opened beneath a base, a
// file being read, a step of a walk).
#pragma once

namespace pf {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Closes what is held (if anything) and holds `fd` instead.
  void Reset(int fd = -1);
  // Gives the descriptor up to the caller; the holder is then empty.
  int Release();

 private:
  int fd_ = -1;
};

}  // namespace pf
