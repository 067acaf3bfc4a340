/*
 * Steps over whole Shift_JIS characters; a lead byte ending the text counts alone.
 */
#include "tools/sample_text.h"

#include "platform/os/fs_path.h"

void qnSampleText::Tick() {
  if (end_ >= text_.size()) {
    end_ = 0;
    return;
  }
  const bool lead = pf::IsSjisLeadByte(static_cast<unsigned char>(text_[end_]));
  end_ += lead && end_ + 1 < text_.size() ? 2 : 1;
}
