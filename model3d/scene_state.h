// The saved state of a 3D scene: the texture slot and the first 32 shader
// parameters, in fixed 32-byte text fields. It lives in save files, so
// every field is read as at most its 32 bytes, with or without a NUL.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kSceneStateFieldSize = 32;
inline constexpr size_t kSceneStateParameterCount = 32;

struct qn3D_SceneStateParameter {
  char key[kSceneStateFieldSize];
  char value[kSceneStateFieldSize];
};

struct qn3D_SceneState {
  uint32_t size;                                                   // 2084 in a valid record
  char texture_path[kSceneStateFieldSize];                         // offset 4
  qn3D_SceneStateParameter parameters[kSceneStateParameterCount];  // offset 36
};

static_assert(sizeof(qn3D_SceneState) == 2084);
inline constexpr uint32_t kSceneStateSize = sizeof(qn3D_SceneState);
