// qnSceneHistory: the pages a player has read, walked backwards and forwards
// for a message-history screen. It reads the ordered list of a scene reader:
// each entry names a scene file and, as its value, the last scene shown from
// that file. A page is a scene with a message (0x20) or speaker (0x21) line.
// The history keeps a window of n consecutive pages, its tracks, oldest
// first; each track holds its own copy of its page's scene file.
//
// Every move is bounded: scenes past the end of their file are skipped as a
// whole, and a move gives up after kMaxPageTests pages and lines read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/scene_data.h"

struct qnSceneReader;

class qnSceneHistory {
 public:
  // The window holds at most this many pages; each loads a whole scene file.
  static constexpr int32_t kMaxTracks = 64;
  static constexpr int32_t kMaxPageTests = 1 << 20;

  struct Track {
    int32_t entry = -1;  // index in the ordered list
    int32_t scene = -1;
    int32_t last_scene = -1;  // the entry's value
    qnSceneData data;
    bool has_text = false;
    std::string file;  // the entry name whose file data holds, empty when none
  };
  // Loads a scene file a script names into the scene data; 1 or 0.
  using SceneLoader = int (*)(qnSceneData* scene, const char* name);

  // Positions the window on the newest pages: track n - 1 holds the newest
  // page (for n = 1, the page before the one shown now). n must be 1 to
  // kMaxTracks.
  qnSceneHistory(std::shared_ptr<qnSceneReader> reader, int32_t n, SceneLoader loader);

  // One page back (older) or forward (newer); false when the window did not move.
  bool Step(bool forward);

  int32_t track_count() const { return int32_t(tracks_.size()); }
  // The track, or null past the window.
  Track* track(int32_t i) { return i >= 0 && i < track_count() ? &tracks_[size_t(i)] : nullptr; }

 private:
  bool LoadPage(Track& t);
  bool SeekBack(Track& t, bool test_first);
  bool SeekForward(Track& t, bool newest_last_scene_counts);
  void RotateTowardsEnd();
  void RotateTowardsStart();
  static void TakePosition(Track& t, const Track& from);

  std::shared_ptr<qnSceneReader> reader_;
  SceneLoader loader_;
  std::vector<Track> tracks_;
  int32_t newest_ = -1;
  int32_t budget_ = 0;  // pages and lines a move may still read
};
