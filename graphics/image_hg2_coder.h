// The frame coding shared by HG-2 frames and HG-3 stripes: rows delta-coded
// bottom-up, differences zigzagged, bytes split into four bit planes, the
// planes cut into runs of zero and nonzero bytes, and both streams deflated.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The two compressed streams of one coded frame (or stripe), with the sizes
// their header states once inflated. The pointers borrow the file's bytes.
struct qnHgStreams {
  const uint8_t* data = nullptr;
  uint32_t data_packed = 0;
  uint32_t data_size = 0;
  const uint8_t* control = nullptr;
  uint32_t control_packed = 0;
  uint32_t control_size = 0;
};

// Where the decoded rows go: the first coded row lands on block row
// first_row, each following one on the row above it.
struct qnHgRows {
  uint8_t* block = nullptr;
  uint64_t stride = 0;
  uint32_t width = 0;
  uint32_t bytes_per_pixel = 0;
  uint32_t first_row = 0;
  uint32_t count = 0;
};

// Decodes coded frames into rows. One object keeps its work areas between
// calls, so the stripes of a frame and the pictures after it reuse them.
class qnHgFrameDecoder {
 public:
  // Decodes the streams into rows.count rows ending at rows.first_row; false
  // on any violation (stream sizes, runs, coded length), with the rows then
  // partly written.
  bool Decode(const qnHgStreams& streams, const qnHgRows& rows);

  // The decoder of the calling thread.
  static qnHgFrameDecoder& ForThisThread();

 private:
  // Walks one plane's quarter of the coded bytes.
  struct PlaneCursor {
    const uint8_t* run;   // the next run list entry
    uint64_t left;        // bytes left in the current run
    bool data_run;        // the current run's kind
    const uint8_t* data;  // the next data byte
    // Writes the next n coded bytes to out (and up to 63 bytes past them).
    void Fill(uint8_t* out, uint64_t n);
    // The next n coded bytes: in place when one run holds them all (the
    // inflated data, or `zeros`, which holds at least n zero bytes), else
    // written to `scratch` as Fill does.
    const uint8_t* Take(uint8_t* scratch, const uint8_t* zeros, uint64_t n);
  };

  // Inflates the control stream and checks its runs against the coded
  // length and the data size, keeping them as a run list and noting where
  // each plane starts; the coded length (a multiple of 4, at least n) comes
  // back in *length.
  bool ScanRuns(const qnHgStreams& streams, uint64_t n, uint64_t coded_limit, uint64_t* length);

  PlaneCursor cursors_[4] = {};
  uint64_t data_offsets_[4] = {};
  std::unique_ptr<uint8_t[]> control_, runs_, data_, rows_area_;
  uint64_t control_capacity_ = 0, runs_capacity_ = 0, data_capacity_ = 0, rows_area_capacity_ = 0;
};

// The coded form of a picture: the two deflated streams and their sizes.
struct qnHgEncodedFrame {
  std::vector<uint8_t> data_packed, control_packed;
  uint32_t data_size = 0, control_size = 0;
};

// Codes width x height pixels (rows at stride, 3 or 4 bytes each); false when
// the memory cannot be had or a stream cannot be deflated.
bool EncodeHgFrame(const uint8_t* pixels, uint64_t stride, uint32_t width, uint32_t height, uint32_t bytes_per_pixel,
                   qnHgEncodedFrame* out);
