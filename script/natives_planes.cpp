// Plane natives (78-94, 100, 101, 343-346, 398, 399, 402, 433, 466, 467):
// each translates a script call into the image-plane protocol (messages 36
// to 75) for the plane task whose id is argument word 0. With a task id of 0
// nothing is sent, except by 399 and 402, which send to id 0 unchecked.
//
// Floats arrive as IEEE single bits and are passed on bit for bit. Records
// the plane reads or writes are the native's own copies: script addresses
// are read and written through the machine's checked ranges only.
#include <cstring>
#include <vector>

#include "script/natives_resource_path.h"
#include "script/natives_scene.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "task/plane_messages.h"

namespace qn {
namespace {

// Position messages ask the plane to pass the change on to its descendants.
constexpr intptr_t kPassOn = 1;

// The plane description of messages 36, 37 and 39: x, y, z, width, height
// (float bits), two layer values, colour, and for the grid columns and rows.
struct PlaneBlock {
  uint32_t words[10];
};

// 78 (width, height): a blank 32-bit image plane.
int32_t NativeImagePlane(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  PlaneBlock block{{0, 0, 0, args[1], args[2], 32, 1, 0xFFFFFFFFu}};
  ToTask(host, args, kPlaneMsgImageRect, 0, TaskParam(&block));
  return kScriptContinue;
}
// 79 (width, height, colour): a plane of one ARGB colour.
int32_t NativeColourPlane(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  PlaneBlock block{{0, 0, 0, args[1], args[2], 0, 0, args[3]}};
  ToTask(host, args, kPlaneMsgSolidRect, 0, TaskParam(&block));
  return kScriptContinue;
}
// 433 (width, height, columns, rows): a grid of child planes of that size.
int32_t NativePatternGrid(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  PlaneBlock block{{0, 0, 0, args[1], args[2], 0, 0, 0, args[3], args[4]}};
  ToTask(host, args, kPlaneMsgPatternGrid, 0, TaskParam(&block));
  return kScriptContinue;
}

// 81, 82, 346 (name[, value]): a plane from a file of the category. A name
// that does not resolve to a path sends nothing.
template <qnTaskMessageType kType>
int32_t NativeFilePlane(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  const bool model = kType == kPlaneMsgModelName;
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  char path[kScriptTextBuffer2Size];
  if (!ResolveScriptResourcePath(qnScriptTextBuffer, model ? "kx3" : "kx2", path, sizeof path)) return kScriptContinue;
  ToTask(host, args, kType, model ? Signed(args[2]) : 0, TaskParam(path));
  return kScriptContinue;
}

// 467 (address of vertices, count): ready-made triangles. Each source record
// of 16 words becomes a 20-word piece {index, then the words in this order,
// with a 0 where a piece word has no source}.
constexpr int kPieceSource[19] = {0, 1, 4, 7, -1, 10, 13, 2, 5, 8, -1, 11, 14, 3, 6, 9, -1, 12, 15};
int32_t NativePieces(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  const int32_t count = Signed(args[2]);
  if (!args[0] || count <= 0) return kScriptContinue;
  // The whole source must lie in script memory; that also bounds the count.
  const uint8_t* source = vm->ResolveRange(args[1], uint64_t(count) * 64);
  if (!source) return kScriptContinue;
  std::vector<uint32_t> pieces(size_t(count) * 20, 0);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t in[16];
    std::memcpy(in, source + size_t(i) * 64, sizeof in);
    uint32_t* out = &pieces[size_t(i) * 20];
    out[0] = static_cast<uint32_t>(i);
    for (int w = 0; w < 19; ++w)
      if (kPieceSource[w] >= 0) out[1 + w] = in[kPieceSource[w]];
  }
  ToTask(host, args, kPlaneMsgPieces, count, TaskParam(pieces.data()));
  return kScriptContinue;
}

// The plane's origin (message 54 with the selector); zeros when no plane
// answers.
struct Vec3 {
  uint32_t x = 0, y = 0, z = 0;
};
Vec3 ReadOrigin(void* host, const uint32_t* args, intptr_t selector) {
  Vec3 origin;
  ToTask(host, args, kPlaneMsgGetOrigin, selector, TaskParam(&origin));
  return origin;
}

// 84, 93 (x, y, z, selector): translation, rotation.
template <qnTaskMessageType kType>
int32_t NativeVectorWithSelector(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  Vec3 v{args[1], args[2], args[3]};
  ToTask(host, args, kType, Signed(args[4]), TaskParam(&v), kPassOn);
  return kScriptContinue;
}

// 85 (x, y, selector): the origin's x and y; its z stays.
int32_t NativeOriginXY(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  const intptr_t selector = Signed(args[3]);
  Vec3 origin = ReadOrigin(host, args, selector);
  origin.x = args[1];
  origin.y = args[2];
  ToTask(host, args, kPlaneMsgOrigin, selector, TaskParam(&origin), kPassOn);
  return kScriptContinue;
}
// 88 (z): the origin's z; its x and y stay.
int32_t NativeOriginZ(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  Vec3 origin = ReadOrigin(host, args, 0);
  origin.z = args[1];
  ToTask(host, args, kPlaneMsgOrigin, 0, TaskParam(&origin), kPassOn);
  return kScriptContinue;
}

// Writes the words to the script addresses; an address outside script
// memory is skipped. The plane fills a local record first, so a plane that
// does not answer leaves the script's values as they were.
void WriteWords(qnScriptVm* vm, const uint32_t* addresses, const uint32_t* words, int n) {
  for (int i = 0; i < n; ++i) vm->WriteRange(addresses[i], &words[i], 4);
}
void ReadWords(const qnScriptVm* vm, const uint32_t* addresses, uint32_t* words, int n) {
  for (int i = 0; i < n; ++i) vm->ReadRange(addresses[i], &words[i], 4);
}

// 86 (address x, address y, selector): the origin's x and y.
int32_t NativeGetOriginXY(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  uint32_t xyz[3] = {};
  ReadWords(vm, &args[1], xyz, 2);
  ToTask(host, args, kPlaneMsgGetOrigin, Signed(args[3]), TaskParam(xyz));
  WriteWords(vm, &args[1], xyz, 2);
  return kScriptContinue;
}
// 89: the origin's z (float bits); 0 for task id 0 or when no plane answers.
int32_t NativeGetOriginZ(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  if (!args[0]) return PushResult(result, 0);
  return PushResult(result, Signed(ReadOrigin(host, args, 0).z));
}
// 87 (address x, y, z, selector): the plane's translation.
int32_t NativeGetTranslation(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  uint32_t xyz[3] = {};
  ReadWords(vm, &args[1], xyz, 3);
  ToTask(host, args, kPlaneMsgGetTranslation, Signed(args[4]), TaskParam(xyz));
  WriteWords(vm, &args[1], xyz, 3);
  return kScriptContinue;
}
// 343 (address width, address height): the plane's size.
int32_t NativeGetSize(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  uint32_t size[2] = {};
  ReadWords(vm, &args[1], size, 2);
  ToTask(host, args, kPlaneMsgGetSize, TaskParam(&size[0]), TaskParam(&size[1]));
  WriteWords(vm, &args[1], size, 2);
  return kScriptContinue;
}
// 345 (addresses left, top, right, bottom): the plane's local rectangle.
int32_t NativeGetBounds(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  uint32_t near_corner[3] = {}, far_corner[3] = {};
  ReadWords(vm, &args[1], near_corner, 2);
  ReadWords(vm, &args[3], far_corner, 2);
  ToTask(host, args, kPlaneMsgGetLocalRect, TaskParam(near_corner), TaskParam(far_corner));
  WriteWords(vm, &args[1], near_corner, 2);
  WriteWords(vm, &args[3], far_corner, 2);
  return kScriptContinue;
}

// 90 (x, y, z): follows the parent plane at that offset.
int32_t NativeAttach(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  Vec3 offset{args[1], args[2], args[3]};
  ToTask(host, args, kPlaneMsgAttach, 0, TaskParam(&offset));
  return kScriptContinue;
}

// 101 (x, y, z, selector): scale, with a fourth component of 1.0.
int32_t NativeScale(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  uint32_t scale[4] = {args[1], args[2], args[3], FloatBits(1.0f)};
  ToTask(host, args, kPlaneMsgScale, Signed(args[4]), TaskParam(scale));
  return kScriptContinue;
}

// 344 (address of a 4x4 matrix, selector): the plane's own matrix. A matrix
// that does not lie wholly in script memory sends nothing.
int32_t NativeMatrix(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  float matrix[16];
  if (!vm->ReadRange(args[1], matrix, sizeof matrix)) return kScriptContinue;
  ToTask(host, args, kPlaneMsgMatrix, Signed(args[2]), TaskParam(matrix), kPassOn);
  return kScriptContinue;
}

// 92 (flag): shows or hides the plane.
int32_t NativeVisible(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (args[0]) ToTask(host, args, kPlaneMsgVisible, 0, Signed(args[1]), kPassOn);
  return kScriptContinue;
}
// 94 (alpha): the alpha of the plane's colour, clamped to 0..255.
int32_t NativeAlpha(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  const int32_t alpha = Signed(args[1]) < 0 ? 0 : Signed(args[1]) > 255 ? 255 : Signed(args[1]);
  ToTask(host, args, kPlaneMsgAlpha, 0, alpha, kPassOn);
  return kScriptContinue;
}
// 100 (colour, flag): flat colour on or off.
int32_t NativeFlatColour(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (args[0]) ToTask(host, args, kPlaneMsgFlatColour, Signed(args[2]), Signed(args[1]));
  return kScriptContinue;
}
// 402 (mode): blend mode 1 to 5, any other value 0; sent even to id 0.
int32_t NativeBlend(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  const int32_t mode = Signed(args[1]) >= 1 && Signed(args[1]) <= 5 ? Signed(args[1]) : 0;
  ToTask(host, args, kPlaneMsgBlendPreset, 0, mode);
  return kScriptContinue;
}

// 398 (a1 ... a11): builds the plane's cell grid, or removes it when a1 is 0.
int32_t NativeCellGrid(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  const uint32_t* a = args;  // a[1] ... a[11]
  if (a[1] == 0) {
    ToTask(host, args, kPlaneMsgCells, 0, 0);
    return kScriptContinue;
  }
  uint32_t block[13] = {a[1], a[2], a[6], a[7], a[8], a[9], 0, a[3], a[4], a[5], 0, a[10], a[11]};
  ToTask(host, args, kPlaneMsgCells, 1, TaskParam(block));
  return kScriptContinue;
}

// 399 (address p, q, r of three floats each, address of 64 bytes, a5, a6):
// a state pushed into the cell grid; sent even to id 0. Parts that do not
// lie wholly in script memory send nothing.
int32_t NativeCellState(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint32_t block[32] = {};
  block[2] = args[6];
  if (!vm->ReadRange(args[1], &block[3], 12) || !vm->ReadRange(args[2], &block[7], 12) ||
      !vm->ReadRange(args[3], &block[11], 12) || !vm->ReadRange(args[4], &block[15], 64))
    return kScriptContinue;
  block[31] = args[5];
  ToTask(host, args, kPlaneMsgPushCellState, 0, TaskParam(block));
  return kScriptContinue;
}

}  // namespace

void RegisterPlaneNatives(qnScriptNative* table) {
  table[78] = NativeImagePlane;
  table[79] = NativeColourPlane;
  table[80] = SendBareNative<kPlaneMsgCallbackPlane, TaskIdZero::kSkip>;
  table[433] = NativePatternGrid;
  table[81] = NativeFilePlane<kPlaneMsgMeshFile>;
  table[82] = NativeFilePlane<kPlaneMsgShapeFile>;
  table[346] = NativeFilePlane<kPlaneMsgModelName>;
  table[83] = SendBareNative<kPlaneMsgRemove, TaskIdZero::kSkip>;
  table[467] = NativePieces;
  table[84] = NativeVectorWithSelector<kPlaneMsgTranslation>;
  table[85] = NativeOriginXY;
  table[88] = NativeOriginZ;
  table[86] = NativeGetOriginXY;
  table[89] = NativeGetOriginZ;
  table[87] = NativeGetTranslation;
  table[90] = NativeAttach;
  table[91] = SendBareNative<kPlaneMsgDetach, TaskIdZero::kSkip>;
  table[93] = NativeVectorWithSelector<kPlaneMsgRotation>;
  table[101] = NativeScale;
  table[344] = NativeMatrix;
  table[92] = NativeVisible;
  table[94] = NativeAlpha;
  table[100] = NativeFlatColour;
  table[402] = NativeBlend;
  table[466] = SendValueNative<kPlaneMsgCoordMode, TaskIdZero::kSkip>;
  table[343] = NativeGetSize;
  table[345] = NativeGetBounds;
  table[398] = NativeCellGrid;
  table[399] = NativeCellState;
}

}  // namespace qn
