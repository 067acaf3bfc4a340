// A save folder that is also a folder of the player's own (the player may
// keep files there, or choose a folder of their own as the save folder in
// debug mode): files whose names look like a writer's temporary file without
// being one, and real leftovers of qvr's own writer. A clean-up at start
// must take the leftovers and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvrtest {

class SaveFolderLookAlikes {
 public:
  // Fills `folder` (made when missing); the planted link leads to a file in
  // `outside_folder`, which stays out of reach of any clean-up of `folder`.
  SaveFolderLookAlikes(const std::string& folder, const std::string& outside_folder);

  // The names (relative to the folder) that must stay.
  const std::vector<std::string>& kept() const { return kept_; }
  // The names of qvr's own leftovers, which must go.
  const std::vector<std::string>& leftovers() const { return leftovers_; }

  // Every kept entry is there as planted (the same kind of entry, the same
  // bytes), the link's target outside is untouched, and every leftover is
  // gone.
  ::testing::AssertionResult OnlyLeftoversRemoved() const;

 private:
  std::string folder_;
  std::string outside_file_;
  std::vector<std::string> kept_;
  std::vector<std::string> leftovers_;
};

// Replaces `folder`/`target` with pf::WriteWholeFileAtomically in a child
// process that the kernel kills in the middle of the write (its file-size
// limit is passed), as a crash or a power cut would: the writer's own
// temporary file stays behind. Its name, with its time set an hour back (old
// enough for any clean-up); the test fails when the child was not killed
// that way or left no such file.
std::string LeaveInterruptedWrite(const std::string& folder, const std::string& target);

}  // namespace qvrtest
