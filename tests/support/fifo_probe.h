// FIFOs in place of files: a reader or writer that opens one the ordinary way
// waits for a peer that never comes. RunWithoutAPeer runs the code under test
// on a thread of its own; if it is still busy after a generous while, the
// probe plays the missing peer on every FIFO so the thread can finish and the
// test fails instead of hanging.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvrtest {

// Makes a FIFO at `path` (its folder must exist); false when it cannot.
bool MakeFifo(const std::string& path);

// True when `body` finished without anyone opening the other end of `fifos`.
bool RunWithoutAPeer(const std::vector<std::string>& fifos, const std::function<void()>& body);

}  // namespace qvrtest
