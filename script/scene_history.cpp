#include "script/scene_history.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/os/game_name_parts.h"
#include "script/scene_reader.h"

qnSceneHistory::qnSceneHistory(std::shared_ptr<qnSceneReader> reader, int32_t n, SceneLoader loader)
    : reader_(std::move(reader)), loader_(loader), tracks_(size_t(std::clamp(n, 1, kMaxTracks))) {
  if (!reader_ || reader_->names.ordered().empty()) return;
  int32_t value = 0;
  newest_ = reader_->names.GetOrdered(UINT32_MAX, nullptr, &value);
  Track& first = tracks_[0];
  first.entry = newest_;
  first.scene = first.last_scene = value;
  budget_ = kMaxPageTests;
  if (!SeekBack(first, true)) return;
  if (track_count() == 1) {
    // The page shown now is not history yet.
    if (first.entry == newest_ && first.scene == first.last_scene) Step(false);
    return;
  }
  for (int32_t i = 1; i < track_count(); ++i) Step(false);
}

bool qnSceneHistory::LoadPage(Track& t) {
  t.has_text = false;
  if (t.entry < 0 || --budget_ < 0) return false;
  char name[sizeof(qnNameEntry::name)];
  int32_t value = 0;
  const int32_t used = reader_->names.GetOrdered(uint32_t(t.entry), name, &value);
  if (used < 0) return false;
  t.entry = used;
  t.last_scene = value;
  const std::string key = pf::GameNameKey(name);
  const bool same_file =
      pf::GameNameKey(t.file) == key || pf::GameNameKey(pf::GameNameLastPart(t.data.current_name())) == key;
  if (!same_file) {
    t.file = loader_ && loader_(&t.data, name) ? name : "";
    // A missing file keeps the scene data's old contents, which belong to
    // another entry.
    if (t.file.empty()) t.data.Clear();
  }
  if (t.scene < 0) return true;
  const int32_t lines = t.data.GetLineKind(t.scene, -1);
  for (int32_t l = 0; l < lines; ++l) {
    // Every line is read, so that a name line anywhere in the scene sets
    // the current name as it does for the script.
    const int32_t kind = t.data.GetLineKind(t.scene, l);
    if (kind == kSceneLineMessage || kind == kSceneLineSpeaker) t.has_text = true;
    if (--budget_ < 0) return false;
  }
  return true;
}

bool qnSceneHistory::SeekBack(Track& t, bool test_first) {
  for (bool test = test_first;; test = false) {
    if (!test) {
      if (t.scene > 0) {
        --t.scene;
      } else {
        if (t.entry <= 0) return false;  // no older page
        int32_t value = 0;
        if (reader_->names.GetOrdered(uint32_t(t.entry - 1), nullptr, &value) < 0) return false;
        --t.entry;
        t.scene = value;
      }
    }
    if (!LoadPage(t)) return false;
    if (t.has_text) return true;
    // Scenes past the end of the file have no lines: on to its last one.
    const int32_t scenes = t.data.loaded() ? t.data.scene_count() : 0;
    if (t.scene > scenes) t.scene = scenes;
  }
}

bool qnSceneHistory::SeekForward(Track& t, bool shown_page_counts_as_none) {
  if (t.entry < 0) return false;
  for (;;) {
    const bool newest = t.entry == newest_;
    const int64_t next = int64_t(t.scene) + 1;
    // The newest entry's last scene is a page; an older entry's is where
    // the story went on in the next file.
    if (newest ? next > t.last_scene : next >= t.last_scene) {
      if (t.entry >= newest_) return false;  // no newer page
      ++t.entry;
      t.scene = 0;
    } else {
      t.scene = int32_t(next);
    }
    if (!LoadPage(t)) return false;
    if (t.has_text) {
      return !(shown_page_counts_as_none && t.entry == newest_ && t.scene == t.last_scene);
    }
    const int32_t scenes = t.data.loaded() ? t.data.scene_count() : 0;
    if (t.scene >= scenes) {
      // The rest of the file has no lines: on to the entry's limit.
      const int64_t limit = t.entry == newest_ ? int64_t(t.last_scene) : int64_t(t.last_scene) - 1;
      t.scene = int32_t(std::clamp<int64_t>(limit, t.scene, INT32_MAX));
    }
  }
}

void qnSceneHistory::RotateTowardsEnd() { std::rotate(tracks_.rbegin(), tracks_.rbegin() + 1, tracks_.rend()); }

void qnSceneHistory::RotateTowardsStart() { std::rotate(tracks_.begin(), tracks_.begin() + 1, tracks_.end()); }

void qnSceneHistory::TakePosition(Track& t, const Track& from) {
  t.entry = from.entry;
  t.scene = from.scene;
  t.last_scene = from.last_scene;
}

bool qnSceneHistory::Step(bool forward) {
  if (!reader_) return false;
  budget_ = kMaxPageTests;
  const int32_t n = track_count();
  if (!forward) {
    RotateTowardsEnd();
    Track saved = tracks_[0];
    if (n > 1) TakePosition(tracks_[0], tracks_[1]);
    if (SeekBack(tracks_[0], false)) return true;
    tracks_[0] = std::move(saved);
    RotateTowardsStart();
    return false;
  }
  RotateTowardsStart();
  int32_t from = n == 1 ? 0 : -1;
  for (int32_t i = n - 2; i >= 0 && from < 0; --i)
    if (tracks_[size_t(i)].has_text) from = i;
  if (from < 0) {
    RotateTowardsEnd();
    return false;
  }
  const size_t moved = n == 1 ? 0 : size_t(from) + 1;
  Track saved = tracks_[moved];
  if (n > 1) TakePosition(tracks_[moved], tracks_[size_t(from)]);
  if (SeekForward(tracks_[moved], n == 1)) return true;
  tracks_[moved] = std::move(saved);
  RotateTowardsEnd();
  return false;
}
