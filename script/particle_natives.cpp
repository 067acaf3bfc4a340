// The particle natives. Each acts on the hosting particle task and, unless it
// names an index, on its current particle. Script memory is reached only
// through the machine's checked ranges: an address that does not hold the
// whole object (a vertex array of 112 bytes, the 128 bytes of user words, a
// word) leaves everything unchanged.
#include "script/particle_natives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/random.h"
#include "graphics/geometry_vector.h"
#include "graphics/matrix_ops.h"
#include "graphics/screen.h"
#include "script/float_natives.h"
#include "script/particle_task.h"
#include "script/script_float.h"
#include "script/script_maths.h"
#include "script/script_native_table.h"
#include "script/script_vm.h"

namespace qn {
namespace particle {

using Quad = qnTaskParticle::Quad;

// The cast is unchecked: these natives must run only on a machine whose host pointer is a
// qnTaskParticle.
qnTaskParticle* Host(void* host) { return static_cast<qnTaskParticle*>(host); }

// The result slot is unsigned, so a negative value keeps its bit pattern: -1 is stored as
// 0xFFFFFFFF. The return code differs from the plain kScriptContinue of natives that give no
// result, so a native that sets the slot must return this one.
int32_t PushInt(uint32_t* result, int32_t value) {
  *result = uint32_t(value);
  return kScriptPushContinue;
}
float Arg(const uint32_t* args, int i) { return AsFloat(args[i]); }
// The outcome of the write is dropped, so a native that writes several floats goes on to the
// remaining addresses when one of them is refused.
void WriteFloat(qnScriptVm* vm, uint32_t address, float value) { vm->WriteRange(address, &value, 4); }

// 0 (text): expanded into the shared text buffer; nothing here reads it.
int32_t NativeFormatText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const std::string_view text = vm->ReadText(args[0]);
  if (text.data()) {
    vm->FormatText(text, qnScriptTextBuffer, kScriptTextBufferSize);
  } else {
    // Emptied so that the shared buffer does not keep the text of an earlier call when the address
    // resolves to nothing.
    qnScriptTextBuffer[0] = '\0';
  }
  return kScriptContinue;
}
// 1, 2: the particle time now and at the end of the previous update.
int32_t NativeElapsed(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushInt(result, Host(host)->elapsed());
}
int32_t NativePreviousElapsed(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushInt(result, Host(host)->previous_elapsed());
}
// 3 (n): sixtieths to frames, at least 1 for a positive n.
int32_t NativeSixtiethsToFrames(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const int32_t n = int32_t(args[0]);
  // Zero and negative counts go back unscaled, so the lower limit of 1 below applies to positive
  // counts alone.
  if (n <= 0) return PushInt(result, n);
  // At a frame rate of 30, 10 sixtieths make 5 frames. One sixtieth makes 0.5, and the limit of 1
  // on the next line keeps such a short positive time from turning into no frames at all.
  const float frames = float(Host(host)->frame_rate()) / 60.0f * float(n);
  return PushInt(result, std::max<int32_t>(1, int32_t(FloatToScriptInt(frames))));
}
int32_t NativeFrameRate(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushInt(result, int32_t(Host(host)->frame_rate()));
}
// 5 (address w, address h): the logical screen size.
int32_t NativeScreenSize(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  // Without a screen both variables of the script are set to 0 instead of keeping their old
  // contents. The two writes are independent of each other.
  int32_t w = 0, h = 0;
  if (qnScreen* screen = Host(host)->screen()) screen->GetLogicalSize(&w, &h);
  vm->WriteRange(args[0], &w, 4);
  vm->WriteRange(args[1], &h, 4);
  return kScriptContinue;
}
// 22 - 26: a vertex array (4 vertices of 28 bytes) changed in place.
template <typename Change>
int32_t ChangeVertexArray(qnScriptVm* vm, uint32_t address, Change change) {
  // The whole quad is resolved as one range before anything changes, so either all four vertices
  // are changed or none. Working on a local copy through memcpy also means that the script's
  // address needs no particular alignment.
  uint8_t* bytes = vm->ResolveRange(address, sizeof(Quad));
  if (!bytes) return kScriptContinue;
  Quad q;
  std::memcpy(&q, bytes, sizeof q);
  for (qnTexturedScreenVertex& v : q.v) change(v);
  std::memcpy(bytes, &q, sizeof q);
  return kScriptContinue;
}
template <pf::Vector4* (*kRotate)(const pf::Vector4*, pf::Vector4*, float)>
int32_t NativeRotate(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  // The angle is read once and captured by value; the axis is fixed by the template argument,
  // which is how one body serves natives 22 to 24.
  const float angle = Arg(args, 1);
  return ChangeVertexArray(vm, args[0], [angle](qnTexturedScreenVertex& v) {
    // rhw travels as the fourth component and is written back from it, so the vertex takes
    // whatever the rotation leaves there. The same vector is both source and destination.
    pf::Vector4 p{v.x, v.y, v.z, v.rhw};
    kRotate(&p, &p, angle);
    v.x = p.x, v.y = p.y, v.z = p.z, v.rhw = p.w;
  });
}
int32_t NativeTranslate(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const float dx = Arg(args, 1), dy = Arg(args, 2), dz = Arg(args, 3);
  // Only x, y and z move; rhw, the texture coordinates and the rest of the vertex stay as they
  // were.
  return ChangeVertexArray(vm, args[0], [&](qnTexturedScreenVertex& v) { v.x += dx, v.y += dy, v.z += dz; });
}
int32_t NativeScale(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const float sx = Arg(args, 1), sy = Arg(args, 2), sz = Arg(args, 3);
  // Scaling is about the coordinate origin, not the quad's centre. Corners at x 10 and 30 scaled
  // by 2 land on 20 and 60, so the centre also moves, from 20 to 40. A script that wants the quad
  // to grow in place has to have it centred on the origin at this point.
  return ChangeVertexArray(vm, args[0], [&](qnTexturedScreenVertex& v) { v.x *= sx, v.y *= sy, v.z *= sz; });
}

// 27 (x, y, z) and 28 (addresses): the current particle's position.
int32_t NativeSetPosition(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  // The current index is used only after this test; with no current particle the call does nothing
  // and the script runs on.
  if (!task->HasCurrent()) return kScriptContinue;
  task->position(task->current_index()) = {Arg(args, 0), Arg(args, 1), Arg(args, 2), 0.0f};
  return kScriptContinue;
}
int32_t NativeGetPosition(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  // With no current particle the three destinations keep their old values, unlike the target plane
  // natives below, which write zeros when they have no plane.
  if (!task->HasCurrent()) return kScriptContinue;
  const pf::Vector4& p = task->position(task->current_index());
  WriteFloat(vm, args[0], p.x);
  WriteFloat(vm, args[1], p.y);
  WriteFloat(vm, args[2], p.z);
  return kScriptContinue;
}
// 29 (a, -, b, -): the current quad's texture coordinates over the picture.
int32_t NativeTextureCoords(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  if (!task->HasCurrent()) return kScriptContinue;
  // Arguments 1 and 3 are not read: a and b serve both axes, divided by the width for u and by the
  // height for v. On a 64 by 64 picture, 0.5 and 64.5 become 0 and 64 here, so the four corners
  // get (0,0), (1,0), (0,1) and (1,1).
  const float a = Arg(args, 0) - 0.5f, b = Arg(args, 2) - 0.5f;
  const float w = task->picture_width(), h = task->picture_height();
  Quad& q = task->quad(task->current_index());
  // The vertices run upper left, upper right, lower left, lower right in texture space; the pairs
  // of a and b below depend on that order.
  q.v[0].u = a / w, q.v[0].v = a / h;
  q.v[1].u = b / w, q.v[1].v = a / h;
  q.v[2].u = a / w, q.v[2].v = b / h;
  q.v[3].u = b / w, q.v[3].v = b / h;
  return kScriptContinue;
}
// 30 / 31: the current quad to and from script memory.
int32_t NativeReadQuad(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  if (!task->HasCurrent()) return kScriptContinue;
  // Reading is meant from the script's side: the task's quad is copied out to the script's
  // address.
  vm->WriteRange(args[0], &task->quad(task->current_index()), sizeof(Quad));
  return kScriptContinue;
}
int32_t NativeWriteQuad(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  if (!task->HasCurrent()) return kScriptContinue;
  Quad q;
  // The quad is read into a local first, and the task's own quad is replaced only when the whole
  // range could be read.
  if (vm->ReadRange(args[0], &q, sizeof q)) task->quad(task->current_index()) = q;
  return kScriptContinue;
}
// 32: the effect stops; this run yields.
int32_t NativeStop(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  Host(host)->StopRunning();
  // Unlike the natives that return kScriptContinue, this one ends the current run, so the
  // instructions after the call do not go on in the same update.
  return kScriptWait;
}
int32_t NativeRandomInt(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  // With no generator the script gets 0, here and in the float version below, and carries on.
  qnRandom* random = qnRandom::Instance();
  *result = random ? random->NextInt() : 0;
  return kScriptPushContinue;
}
int32_t NativeRandomFloat(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  qnRandom* random = qnRandom::Instance();
  return PushFloat(result, random ? random->NextFloat() : 0.0f);
}
// 35 (address): the block's 32 user words.
int32_t NativeUserWords(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  // The words are copied as raw bits, so the script must read each one as the type its sender
  // stored.
  vm->WriteRange(args[0], Host(host)->block().user_words, sizeof Host(host)->block().user_words);
  return kScriptContinue;
}
int32_t NativeCurrentIndex(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushInt(result, int32_t(Host(host)->current_index()));
}
int32_t NativeDistance(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  // The first three arguments are one point and the next three the other, so this works on any two
  // points and needs no current particle.
  const pf::Vector4 a{Arg(args, 0), Arg(args, 1), Arg(args, 2), 0}, b{Arg(args, 3), Arg(args, 4), Arg(args, 5), 0};
  return PushFloat(result, Vec3Distance(&a, &b));
}
// 38 (z, left, top, right, bottom addresses): the logical rectangle seen at
// particle depth z, by the inverse of the drawing perspective.
int32_t NativeVisibleRect(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  int32_t w = 0, h = 0;
  if (qnScreen* screen = task->screen()) screen->GetLogicalSize(&w, &h);
  // The halves are taken in integers, so an odd size loses half a unit: a width of 801 gives a
  // centre of 400.
  const float cx = float(w / 2), cy = float(h / 2);
  // Depth counts down from the range: raising either the draw depth or the script's z by 10 lowers
  // this value by 10.
  const float depth = qnTaskParticle::kDepthRange - (task->draw_depth() + Arg(args, 0));
  pf::Matrix step;
  qn::MatrixIdentity(&step);
  // These parameters have to stay the same as those used for drawing; if only one side changes,
  // the rectangle no longer matches what is seen.
  MatrixPerspectiveScale(&step, task->near_depth(), depth, qnTaskParticle::kPerspectiveDistance);
  // The inversion is done in place, so the perspective must be complete before it, and the matrix
  // leads from the screen back to particle space afterwards.
  MatrixInvert(&step);
  // The half size of the screen goes in as a point, and the transformed x and y come out as the
  // half size of the visible area.
  pf::Vector4 p{cx, cy, depth, 1.0f};
  Vec4Transform(&step, &p);
  // The rectangle is symmetric about the screen's centre. On an 800 by 600 screen a transformed
  // point of (500, 375) gives left -100, top -75, right 900 and bottom 675; a point left at (400,
  // 300) gives the screen itself.
  WriteFloat(vm, args[1], cx - p.x);
  WriteFloat(vm, args[2], cy - p.y);
  WriteFloat(vm, args[3], cx + p.x);
  WriteFloat(vm, args[4], cy + p.y);
  return kScriptContinue;
}
// 39 (index, flag): any particle's flag; an index at or beyond N is ignored.
int32_t NativeSetFlag(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  // The index is passed on unsigned, so -1 from a script arrives as 4294967295 and falls among the
  // ignored ones. No current particle is needed.
  Host(host)->SetFlag(args[0], args[1]);
  return kScriptContinue;
}
int32_t NativeLastIndex(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  // The count is made signed before the subtraction, so an effect without particles gives -1 and a
  // script loop from 0 to the last index has nothing to do.
  return PushInt(result, int32_t(Host(host)->count()) - 1);
}
// 44 / 45: all quads from and to their saved copies.
int32_t NativeRestoreQuads(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  // This is a copy of every particle's quad, not just the current one. The saved set is left
  // intact, so it can be restored repeatedly, for instance to start each update from the same
  // shapes.
  Host(host)->quads() = Host(host)->saved_quads();
  return kScriptContinue;
}
int32_t NativeSaveQuads(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  // There is one saved set: each save replaces the one before it.
  Host(host)->saved_quads() = Host(host)->quads();
  return kScriptContinue;
}
// 46 - 49: the target plane, -1, 0 or zeros without one.
int32_t NativeTargetId(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushInt(result, Host(host)->target_plane());
}
int32_t NativeTargetVisible(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  qnTaskParticle* task = Host(host);
  int visible = 0;
  // The -1 must be ruled out before the cast, which would turn it into plane number 4294967295.
  // Without a target or a screen, visible keeps its starting 0.
  if (task->target_plane() != -1 && task->screen())
    task->screen()->GetPlaneVisible(uint32_t(task->target_plane()), &visible);
  return PushInt(result, visible);
}
int32_t NativeTargetOrigin(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  // The zeros are written even without a target, so they look the same as a plane at the origin; a
  // script can tell the two apart by asking for the target's id with native 46.
  float x = 0, y = 0;
  if (task->target_plane() != -1 && task->screen())
    task->screen()->GetPlaneOrigin2D(uint32_t(task->target_plane()), &x, &y);
  WriteFloat(vm, args[0], x);
  WriteFloat(vm, args[1], y);
  return kScriptContinue;
}
int32_t NativeTargetTranslation(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskParticle* task = Host(host);
  // As with the origin, all three addresses are written in every case, with zeros when there is no
  // target or no screen.
  float x = 0, y = 0, z = 0;
  if (task->target_plane() != -1 && task->screen())
    task->screen()->GetPlaneTranslation(uint32_t(task->target_plane()), &x, &y, &z, 0);
  WriteFloat(vm, args[0], x);
  WriteFloat(vm, args[1], y);
  WriteFloat(vm, args[2], z);
  return kScriptContinue;
}
int32_t NativeBlendPreset(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  // The call carries no particle index: the preset is set on the task, whichever particle is
  // current.
  Host(host)->SetBlendPreset(args[0]);
  return kScriptContinue;
}

// A native's position is the number by which a script calls it, so entries must not be moved or
// removed: dropping one would shift all that follow and make existing scripts call the wrong
// natives. An added native belongs at the end, together with a larger
// kParticleNativeCountVersion2.
constexpr qnScriptNative kTable[kParticleNativeCountVersion2] = {
    NativeFormatText,                                 // 0
    NativeElapsed,                                    // 1
    NativePreviousElapsed,                            // 2
    NativeSixtiethsToFrames,                          // 3
    NativeFrameRate,                                  // 4
    NativeScreenSize,                                 // 5
    UnaryFloatNative<float_maths::Sin>,               // 6
    UnaryFloatNative<float_maths::Cos>,               // 7
    UnaryFloatNative<float_maths::Tan>,               // 8
    UnaryFloatNative<float_maths::Asin>,              // 9
    UnaryFloatNative<float_maths::Acos>,              // 10
    UnaryFloatNative<float_maths::Atan>,              // 11
    BinaryFloatNative<float_maths::Atan2>,            // 12
    UnaryFloatNative<float_maths::Ceil>,              // 13
    UnaryFloatNative<float_maths::Fabs>,              // 14
    UnaryFloatNative<float_maths::Floor>,             // 15
    BinaryFloatNative<float_maths::Fmod>,             // 16
    UnaryFloatNative<float_maths::Sqrt>,              // 17
    BinaryFloatNative<float_maths::Pow>,              // 18
    UnaryFloatNative<float_maths::DegreesToRadians>,  // 19
    UnaryFloatNative<float_maths::RadiansToDegrees>,  // 20
    NativeAbsInt,                                     // 21
    NativeRotate<Vec4RotateX>,                        // 22
    NativeRotate<Vec4RotateY>,                        // 23
    NativeRotate<Vec4RotateZ>,                        // 24
    NativeTranslate,                                  // 25
    NativeScale,                                      // 26
    NativeSetPosition,                                // 27
    NativeGetPosition,                                // 28
    NativeTextureCoords,                              // 29
    NativeReadQuad,                                   // 30
    NativeWriteQuad,                                  // 31
    NativeStop,                                       // 32
    NativeRandomInt,                                  // 33
    NativeRandomFloat,                                // 34
    NativeUserWords,                                  // 35
    NativeCurrentIndex,                               // 36
    NativeDistance,                                   // 37
    NativeVisibleRect,                                // 38
    NativeSetFlag,                                    // 39
    NativeLastIndex,                                  // 40
    NativeLerpClamped,                                // 41
    NativeRoundToInt,                                 // 42
    NativeTriangleWave,                               // 43
    NativeRestoreQuads,                               // 44
    NativeSaveQuads,                                  // 45
    NativeTargetId,                                   // 46
    NativeTargetVisible,                              // 47
    NativeTargetOrigin,                               // 48
    NativeTargetTranslation,                          // 49
    NativeBlendPreset,                                // 50
};

}  // namespace particle

// Both cases use the same table from entry 0 and differ only in how many entries are offered, so a
// number means the same native in either. Any version other than kParticleScriptVersion2 gets the
// kParticleNativeCount entries. The table is static, so the caller has nothing to free.
ScriptNatives ParticleNatives(uint32_t script_version) {
  return {particle::kTable,
          script_version == kParticleScriptVersion2 ? kParticleNativeCountVersion2 : kParticleNativeCount};
}

}  // namespace qn
