// Animation: the per-scene table of key arrays, samplers and channels read
// from a model's library_animations, and the player each node and instance
// uses to evaluate its channels at a frame time.
//
// The key times of a model are not a clock: a play command stretches the
// whole animation over the length it is given, from each sampler's first key
// to its last.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3dx_quaternion.h"

struct qn3D_AnmArray {
  enum Kind { kFloat = 0, kName = 1 };
  explicit qn3D_AnmArray(int array_kind) : kind(array_kind) {}
  virtual ~qn3D_AnmArray() = default;
  int kind;
};

struct qn3D_AnmArray_FLOAT : qn3D_AnmArray {
  qn3D_AnmArray_FLOAT() : qn3D_AnmArray(kFloat) {}
  std::vector<float> values;
};

struct qn3D_AnmArray_name : qn3D_AnmArray {
  qn3D_AnmArray_name() : qn3D_AnmArray(kName) {}
  std::vector<std::string> names;
};

// A sampler: its inputs by semantic ("INPUT", "OUTPUT", "INTERPOLATION",
// "IN_TANGENT", "OUT_TANGENT"); the arrays belong to the library.
class qn3D_AnmSampler {
 public:
  std::map<std::string, const qn3D_AnmArray*> inputs;

  // The value at progress u (0..1 of the last key's time) of a scalar
  // channel, or of component j of a channel with `components` values per key.
  // An input that is missing, of the wrong kind or too short for the key
  // asked gives 0.
  float Sample(float u, int components = 1, int j = 0) const;

 private:
  const std::vector<float>* Floats(const char* semantic) const;
};

// Parameter (such as "rotateX.ANGLE") to sampler.
using qn3D_AnmChannels = std::map<std::string, const qn3D_AnmSampler*>;

class qn3D_AnmLibrary {
 public:
  // Each store keeps an existing key as it is; the return is the stored entry.
  qn3D_AnmArray* AddSource(const std::string& id, std::unique_ptr<qn3D_AnmArray> array);
  const qn3D_AnmArray* FindSource(const std::string& id) const;
  qn3D_AnmSampler* AddSampler(const std::string& id, qn3D_AnmSampler sampler);
  // Maps the channel's parameter under the key taken from the sampler id
  // (up to its first "."); the parameter is the target after its first "/".
  void AddChannel(const std::string& sampler_id, const std::string& target);
  const qn3D_AnmChannels* FindChannels(const std::string& key) const;
  const std::map<std::string, qn3D_AnmChannels>& animations() const { return animations_; }

 private:
  std::map<std::string, std::unique_ptr<qn3D_AnmArray>> sources_;
  std::map<std::string, qn3D_AnmSampler> samplers_;
  std::map<std::string, qn3D_AnmChannels> animations_;
};

// What an evaluation may overwrite; each member may be null.
struct qn3D_AnmTargets {
  float* translation = nullptr;
  float* scale = nullptr;
  float* angles = nullptr;  // X, Y, Z angles in radians
  pf::Quaternion* rotation = nullptr;
  float* look_at = nullptr;
  float* up = nullptr;
  float* fov_y = nullptr;
};

class qn3D_AnmPlayer {
 public:
  void Bind(const qn3D_AnmChannels* bound) { channels = bound; }
  int HasNothingToPlay() const { return !channels || channels->empty() ? 1 : 0; }
  void Start(uint32_t start_time, int32_t length);
  void Seek(uint32_t time, int32_t position);
  int32_t Position(uint32_t time) const;
  // 1 while the animation runs, 0 once it reached its end (or has nothing).
  int Evaluate(qn3D_AnmTargets& targets, uint32_t time) const;

  const qn3D_AnmChannels* channels = nullptr;
  uint32_t start = 0;
  int32_t end = 0;
  int32_t offset = 0;
};
