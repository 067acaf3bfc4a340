/*
 * Turns a model's key tables into values for a node or instance at a frame time. The library
 * stores arrays, samplers and per-key channel lists in maps, and the raw pointers that samplers
 * and channels hold stay valid because map entries do not move when others are added. A player
 * converts the time into a progress u, samples each bound channel at it and writes the results
 * through the non-null targets. Rotation channels are gathered first and combined once after the
 * loop, since the quaternion needs all three angles.
 */
#include "model3d/anm.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAnimationDegreesToRadians = 3.1415927f / 180.0f;

enum class KeyCurve { kLinear, kBezier, kHermite, kOther };

KeyCurve KeyCurveNamed(const std::string& name) {
  if (name == "LINEAR") return KeyCurve::kLinear;
  if (name == "BEZIER") return KeyCurve::kBezier;
  if (name == "HERMITE") return KeyCurve::kHermite;
  return KeyCurve::kOther;
}

// The value at `index` of a float list, or nothing when it is too short.
bool FloatAt(const std::vector<float>* list, uint64_t index, float* out) {
  // A null list fails like a short one, so the result of Floats can be passed in unchecked. On
  // failure *out keeps the caller's initial 0.
  if (!list || index >= list->size()) return false;
  *out = (*list)[index];
  return true;
}

}  // namespace

const std::vector<float>* qn3D_AnmSampler::Floats(const char* semantic) const {
  auto found = inputs.find(semantic);
  // The kind check is what makes the static_cast below valid.
  if (found == inputs.end() || !found->second || found->second->kind != qn3D_AnmArray::kFloat) return nullptr;
  return &static_cast<const qn3D_AnmArray_FLOAT*>(found->second)->values;
}

float qn3D_AnmSampler::Sample(float u, int components, int j) const {
  const std::vector<float>* times = Floats("INPUT");
  const std::vector<float>* values = Floats("OUTPUT");
  if (!times || !values || times->empty()) return 0.0f;
  const uint64_t keys = times->size();
  const uint64_t c = uint64_t(components), jj = uint64_t(j);
  // Progress is scaled by the last key time alone. With keys from 0.5 to 2.0, u = 0.25 gives t =
  // 0.5, so any smaller u holds the first key's value.
  const float t = times->back() * u;
  float result = 0.0f;
  if (t <= times->front()) {
    FloatAt(values, jj, &result);
    return result;
  }
  if (t >= times->back()) {
    // Values are stored key by key: with 4 keys of 3 components, component 1 of the last key is at
    // 3 * 3 + 1 = 10.
    FloatAt(values, (keys - 1) * c + jj, &result);
    return result;
  }
  uint64_t k = 1;
  while (k < keys && (*times)[k] < t) ++k;
  // With one key, any ordinary t has returned above; a NaN gets this far and must not index past
  // the list.
  if (k >= keys) return 0.0f;
  const uint64_t i = k - 1;
  const float t0 = (*times)[i], t1 = (*times)[k];
  // The negated test also rejects NaN key times.
  if (!(t1 > t0)) return 0.0f;  // keys out of order
  const float s = (t - t0) / (t1 - t0);
  float y0 = 0.0f, y1 = 0.0f;
  if (!FloatAt(values, i * c + jj, &y0) || !FloatAt(values, k * c + jj, &y1)) return 0.0f;
  // A key without a usable interpolation name is taken as linear, the
  // interpolation a curve without tangents can mean.
  KeyCurve curve = KeyCurve::kLinear;
  auto names = inputs.find("INTERPOLATION");
  if (names != inputs.end() && names->second && names->second->kind == qn3D_AnmArray::kName) {
    // The name at the segment's starting key i governs the whole segment. A list too short for i
    // leaves it linear, while an unrecognised name becomes kOther and gives 0.
    const auto& list = static_cast<const qn3D_AnmArray_name*>(names->second)->names;
    if (i < list.size()) curve = KeyCurveNamed(list[i]);
  }
  switch (curve) {
    case KeyCurve::kLinear: return y0 + s * (y1 - y0);
    case KeyCurve::kBezier:
    case KeyCurve::kHermite: {
      // The value halves of the (time, value) tangent pairs: the out-tangent
      // of key i and the in-tangent of key i + 1.
      float out_tangent = 0.0f, in_tangent = 0.0f;
      // Each key holds c pairs, so keys are 2 * c floats apart. For c = 3, i = 2, j = 1 the value
      // half is at 12 + 2 + 1 = 15.
      if (!FloatAt(Floats("OUT_TANGENT"), 2 * c * i + 2 * jj + 1, &out_tangent) ||
          !FloatAt(Floats("IN_TANGENT"), 2 * c * k + 2 * jj + 1, &in_tangent)) {
        return 0.0f;
      }
      const float r = 1.0f - s, s2 = s * s, s3 = s2 * s;
      if (curve == KeyCurve::kBezier) {
        // s serves directly as the curve parameter; the time halves of the tangents are not read.
        // At s = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
        return r * r * r * y0 + 3.0f * s * r * r * out_tangent + 3.0f * s2 * r * in_tangent + s3 * y1;
      }
      return (2 * s3 - 3 * s2 + 1) * y0 + (-2 * s3 + 3 * s2) * y1 + (s3 - 2 * s2 + s) * out_tangent +
             (s3 - s2) * in_tangent;
    }
    case KeyCurve::kOther: break;
  }
  return 0.0f;
}

qn3D_AnmArray* qn3D_AnmLibrary::AddSource(const std::string& id, std::unique_ptr<qn3D_AnmArray> array) {
  // For an id already present, try_emplace leaves the new array unmoved; it is freed on return and
  // the earlier one is handed back.
  auto [it, added] = sources_.try_emplace(id, std::move(array));
  return it->second.get();
}

const qn3D_AnmArray* qn3D_AnmLibrary::FindSource(const std::string& id) const {
  auto found = sources_.find(id);
  return found == sources_.end() ? nullptr : found->second.get();
}

qn3D_AnmSampler* qn3D_AnmLibrary::AddSampler(const std::string& id, qn3D_AnmSampler sampler) {
  auto [it, added] = samplers_.try_emplace(id, std::move(sampler));
  return &it->second;
}

void qn3D_AnmLibrary::AddChannel(const std::string& sampler_id, const std::string& target) {
  // Sampler id "arm.rotX" gives key "arm"; an id without a dot is used whole.
  const std::string key = sampler_id.substr(0, sampler_id.find('.'));
  const size_t slash = target.find('/');
  const std::string parameter = slash == std::string::npos ? target : target.substr(slash + 1);
  auto sampler = samplers_.find(sampler_id);
  // The list is created even when the sampler is unknown, so a key can map to an empty list.
  // Samplers must be added before their channels.
  qn3D_AnmChannels& channels = animations_[key];
  if (sampler != samplers_.end()) channels.try_emplace(parameter, &sampler->second);
}

const qn3D_AnmChannels* qn3D_AnmLibrary::FindChannels(const std::string& key) const {
  auto found = animations_.find(key);
  return found == animations_.end() ? nullptr : &found->second;
}

void qn3D_AnmPlayer::Start(uint32_t start_time, int32_t length) {
  start = start_time;
  end = int32_t(start_time + uint32_t(length));
  offset = 0;
}

void qn3D_AnmPlayer::Seek(uint32_t time, int32_t position) {
  // Moving end by the same amount as start keeps the span. After Start(1000, 500), Seek(1200, 100)
  // gives end 1700, and at time 1300 the progress is 200 / 500 = 0.4.
  end = int32_t(uint32_t(end) + (time - start));
  start = time;
  offset = position;
}

int32_t qn3D_AnmPlayer::Position(uint32_t time) const { return int32_t(uint32_t(offset) + (time - start)); }

int qn3D_AnmPlayer::Evaluate(qn3D_AnmTargets& targets, uint32_t time) const {
  if (!channels) return 0;
  const int64_t local = time > start ? std::max<int64_t>(0, int64_t(offset) + int64_t(time - start)) : 0;
  // start is read as signed to match end; otherwise a start above the int32_t range would put the
  // span off by 2^32.
  const int64_t span = int64_t(end) - int64_t(int32_t(start));
  const float u = span > 0 ? float(local) / float(span) : 0.0f;
  float angles[3] = {0.0f, 0.0f, 0.0f};
  // An axis without a channel keeps its current angle, or 0 when there is no angles target.
  if (targets.angles) std::copy(targets.angles, targets.angles + 3, angles);
  bool rotated = false;
  for (const auto& [parameter, sampler] : *channels) {
    if (!sampler) continue;
    if (parameter == "rotateX.ANGLE" || parameter == "rotateY.ANGLE" || parameter == "rotateZ.ANGLE") {
      // Character 6 is the axis letter, so 'Y' - 'X' selects index 1.
      angles[parameter[6] - 'X'] = sampler->Sample(u) * kAnimationDegreesToRadians;
      rotated = true;
    } else if (parameter == "scale" || parameter == "translate") {
      float* target = parameter == "scale" ? targets.scale : targets.translation;
      if (target) {
        for (int j = 0; j < 3; ++j) target[j] = sampler->Sample(u, 3, j);
      }
    } else if (parameter == "yfov") {
      if (targets.fov_y) *targets.fov_y = sampler->Sample(u) * kAnimationDegreesToRadians;
    }
  }
  if (rotated) {
    pf::Quaternion q, axis_q;
    pf::QuaternionIdentity(&q);
    const pf::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
      pf::QuaternionRotationAxis(&axis_q, &axes[a], angles[a]);
      // Quaternion products do not commute, so the X, Y, Z order of this loop is part of the
      // result.
      pf::QuaternionMultiply(&q, &q, &axis_q);
    }
    if (targets.angles) std::copy(angles, angles + 3, targets.angles);
    if (targets.rotation) *targets.rotation = q;
    if (targets.look_at) {
      const pf::Vector3 ahead{0, 0, -1};
      pf::Vector3 v;
      pf::Vec3Rotate(&v, &ahead, &q);
      // The loop above has already written any animated translation, so the look-at point lies one
      // unit ahead of the new position.
      const float* base = targets.translation;
      targets.look_at[0] = (base ? base[0] : 0.0f) + v.x;
      targets.look_at[1] = (base ? base[1] : 0.0f) + v.y;
      targets.look_at[2] = (base ? base[2] : 0.0f) + v.z;
    }
    if (targets.up) {
      const pf::Vector3 up{0, 1, 0};
      pf::Vector3 v;
      pf::Vec3Rotate(&v, &up, &q);
      targets.up[0] = v.x, targets.up[1] = v.y, targets.up[2] = v.z;
    }
  }
  // The call that first returns 0 has already written the last keys' values.
  return u < 1.0f ? 1 : 0;
}
