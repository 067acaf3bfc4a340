// The 3D scene of the end-to-end game and of the view benchmark: a room
// ("room", packed) with the camera "eye", an ambient and a directional light
// and an empty node "stage"; a textured box ("box", plain) on the node
// "mover", turned about y and slid along x by its animation; the shader
// definition "Common" (a lit, fogged vs.1.1 program and a texturing
// effect); and the box's HG-3 texture "crate". Nothing here needs GoogleTest,
// so the benchmark builds it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest::view3d_fixture {

// Where things are, for tests that project the box with their own maths.
// The camera looks down -z from kEye with a vertical view of kFovYDegrees.
inline constexpr float kEye[3] = {0.0f, 1.2f, 5.0f};
inline constexpr float kFovYDegrees = 60.0f;
inline constexpr float kZNear = 0.5f, kZFar = 50.0f;
// The box: a cube of half size kBoxHalf about the mover's origin, turned
// kBoxTurnDegrees about y; the animation slides the mover from kMoverStartX
// to kMoverEndX (y and z 0) over the length the script gives.
inline constexpr float kBoxHalf = 0.8f;
inline constexpr float kBoxTurnDegrees = 30.0f;
inline constexpr float kMoverStartX = -1.2f, kMoverEndX = 1.2f;

// The node reference of the mover once "box" is loaded as a "kx3" model.
inline constexpr const char* kMoverReference = "box.kx3:mover";

// File contents, as the game's archives hold them.
std::string RoomFile();               // packed COLLADA ("kxs")
std::string BoxFile();                // plain COLLADA ("kx3")
std::vector<uint8_t> ShaderFile();    // "Common.shd"
std::vector<uint8_t> CrateTexture();  // "crate.hg3", 32 x 32
// The room with the box already under its stage, as one plain document
// (for a scene loaded in one step).
std::string RoomWithBoxText();

}  // namespace qvrtest::view3d_fixture
