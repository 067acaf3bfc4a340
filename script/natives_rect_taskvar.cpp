// Rectangles, the script task's integer variables, 4 x 4 matrices and the
// control of effect tasks (natives 196-207, 209-218, 350, 351, 609, 610).
//
// Rectangles and matrices live in script memory and are read and written
// whole through the machine's checked ranges: an address that does not hold
// the whole record makes the native do nothing. Effect setup blocks are
// copied out of script memory (at the full size the receiving class reads)
// before they are sent, so no effect ever reads script memory itself.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "platform/gfx/d3dx_math.h"
#include "script/expr_engine.h"
#include "script/natives_common.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// ---- rectangles -----------------------------------------------------------

struct Rect {
  int32_t left, top, right, bottom;
};

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect UnionOf(const Rect& a, const Rect& b) {
  if (IsEmpty(a)) return IsEmpty(b) ? Rect{} : b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect IntersectionOf(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? Rect{} : r;
}

bool ReadRect(const qnScriptVm* vm, uint32_t address, Rect* r) { return vm->ReadRange(address, r, sizeof *r); }

int32_t Wrapping(int32_t a, uint32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + b); }

// 214 (rect): the empty rectangle.
int32_t NativeRectClear(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const Rect empty{};
  vm->WriteRange(args[0], &empty, sizeof empty);
  return kScriptContinue;
}

// 215 (rect a, rect b): a = a u b.
int32_t NativeRectUnion(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  Rect a, b;
  if (!ReadRect(vm, args[0], &a) || !ReadRect(vm, args[1], &b)) return kScriptContinue;
  const Rect r = UnionOf(a, b);
  vm->WriteRange(args[0], &r, sizeof r);
  return kScriptContinue;
}

// 216 (rect, image handle, x, y): adds the image's rectangle placed at x, y.
int32_t NativeRectUnionImage(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  Rect a;
  if (!ReadRect(vm, args[0], &a)) return kScriptContinue;
  uint32_t w = 0, h = 0;
  if (const auto* handle = HandleTable::Global().Get<qnImageHandle>(args[1], HandleType::kImage)) {
    handle->GetSize(&w, &h);
  }
  const int32_t x = Signed(args[2]);
  const int32_t y = Signed(args[3]);
  const Rect r = UnionOf(a, Rect{x, y, Wrapping(x, w), Wrapping(y, h)});
  vm->WriteRange(args[0], &r, sizeof r);
  return kScriptContinue;
}

// 217 (rect): 1 when empty; 0 also for an address that does not resolve.
int32_t NativeRectIsEmpty(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  Rect a;
  if (!ReadRect(vm, args[0], &a)) return PushResult(result, 0);
  return PushResult(result, IsEmpty(a) ? 1 : 0);
}

// 218 (rect, left, top, right, bottom): rect = rect n the given one.
int32_t NativeRectIntersect(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  Rect a;
  if (!ReadRect(vm, args[0], &a)) return kScriptContinue;
  const Rect r = IntersectionOf(a, Rect{Signed(args[1]), Signed(args[2]), Signed(args[3]), Signed(args[4])});
  vm->WriteRange(args[0], &r, sizeof r);
  return kScriptContinue;
}

// ---- task variables -------------------------------------------------------

// A variable count beyond this cannot come from a real game (the UI scripts'
// own contexts hold a few thousand); a larger one is refused rather than
// allocated.
constexpr uint32_t kMaxTaskVariables = 1u << 24;

qnExprContext* ContextOf(void* host) {
  return static_cast<qnExprContext*>(ScriptHost(host)->expression_context().object);
}

void DestroyContext(void* p) { delete static_cast<qnExprContext*>(p); }

// 209 (count): the task's own context unless it has one, own or borrowed.
int32_t NativeCreateContext(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ScriptTaskObject& slot = ScriptHost(host)->expression_context();
  if (slot.object == nullptr && args[0] <= kMaxTaskVariables) {
    slot.Own(new qnExprContext(static_cast<int32_t>(args[0])), DestroyContext);
  }
  return kScriptContinue;
}

// 210 (index): the variable; 0 without a context or outside the array.
int32_t NativeGetVariable(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const qnExprContext* context = ContextOf(host);
  return PushResult(result, context != nullptr ? context->GetVariable(Signed(args[0])) : 0);
}

// 211 (index, value).
int32_t NativeSetVariable(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (qnExprContext* context = ContextOf(host)) context->SetVariable(Signed(args[0]), Signed(args[1]));
  return kScriptContinue;
}

// 212 (value): what "@" stands for in expressions.
int32_t NativeSetCurrentValue(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (qnExprContext* context = ContextOf(host)) context->set_current_value(Signed(args[0]));
  return kScriptContinue;
}

// 213 (text): the value of the expression, one trailing '%' removed (scripts
// write it as a terminator).
int32_t NativeEvaluate(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnExprContext* context = ContextOf(host);
  const std::string_view text = vm->ReadText(args[0]);
  if (context == nullptr || text.data() == nullptr) return PushResult(result, 0);
  std::string copy(text);
  if (!copy.empty() && copy.back() == '%') copy.pop_back();
  return PushResult(result, context->Evaluate(copy.c_str()));
}

// 609 / 610: every variable into the backup array, and back.
int32_t NativeBackupVariables(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  if (qnExprContext* context = ContextOf(host)) context->BackupVariables();
  return kScriptContinue;
}
int32_t NativeRestoreVariables(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  if (qnExprContext* context = ContextOf(host)) context->RestoreVariables();
  return kScriptContinue;
}

// ---- matrices -------------------------------------------------------------

// Reads the matrix at the address, applies `change`, writes it back.
template <typename Change>
int32_t WithMatrix(qnScriptVm* vm, uint32_t address, Change change) {
  pf::Matrix m;
  if (!vm->ReadRange(address, &m, sizeof m)) return kScriptContinue;
  change(&m);
  vm->WriteRange(address, &m, sizeof m);
  return kScriptContinue;
}

void MultiplyBy(pf::Matrix* m, const pf::Matrix& by) { pf::MatrixMultiply(m, m, &by); }

// 204 (matrix, x, y, z angles): m = m x Rx x Ry x Rz.
int32_t NativeMatrixRotate(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  return WithMatrix(vm, args[0], [&](pf::Matrix* m) {
    pf::Matrix r;
    MultiplyBy(m, *pf::MatrixRotationX(&r, AsFloat(args[1])));
    MultiplyBy(m, *pf::MatrixRotationY(&r, AsFloat(args[2])));
    MultiplyBy(m, *pf::MatrixRotationZ(&r, AsFloat(args[3])));
  });
}

// 205 (matrix, x, y, z): m = m x translation.
int32_t NativeMatrixTranslate(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  return WithMatrix(vm, args[0], [&](pf::Matrix* m) {
    pf::Matrix t;
    MultiplyBy(m, *pf::MatrixTranslation(&t, AsFloat(args[1]), AsFloat(args[2]), AsFloat(args[3])));
  });
}

// 206 (matrix, x, y, z): m = m x scaling.
int32_t NativeMatrixScale(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  return WithMatrix(vm, args[0], [&](pf::Matrix* m) {
    pf::Matrix s;
    MultiplyBy(m, *pf::MatrixScaling(&s, AsFloat(args[1]), AsFloat(args[2]), AsFloat(args[3])));
  });
}

// 207 (matrix): the identity.
int32_t NativeMatrixIdentity(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Matrix m;
  pf::MatrixIdentity(&m);
  vm->WriteRange(args[0], &m, sizeof m);
  return kScriptContinue;
}

// 350 (matrix): inverted in place; a singular matrix stays as it is.
int32_t NativeMatrixInvert(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  return WithMatrix(vm, args[0], [](pf::Matrix* m) { pf::MatrixInverse(m, nullptr, m); });
}

// 351 (destination, source): one matrix copied (ranges may overlap).
int32_t NativeMatrixCopy(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Matrix m;
  if (vm->ReadRange(args[1], &m, sizeof m)) vm->WriteRange(args[0], &m, sizeof m);
  return kScriptContinue;
}

// ---- effect control -------------------------------------------------------

// The largest block an effect message carries.
constexpr uint32_t kEffectBlockMaxSize = 64;

// The bytes of the block an effect message carries, as its receiving class
// reads them: the whole record is required and copied, so a short block at
// the end of script memory is never read past.
uint32_t EffectBlockSize(qnTaskMessageType message) {
  switch (message) {
    case kTaskMsgRasterSetup:
    case kTaskMsgRasterAdjust: return 20;
    case kTaskMsgRainDropSetup: return 40;
    case kTaskMsgGlassBreakSetup: return 12;
    case kTaskMsgEff2DWipeSetup: return 56;
    case kTaskMsgEff2DFadeSetup: return 44;
    case kTaskMsgEff2DWipeAlphaSetup: return 48;
    case kTaskMsgEff2DWipe3Setup: return 60;
    case kTaskMsgEff2DWipeAlpha3Setup: return 52;
    case kTaskMsgUnclaimedBlock: return 64;
    default: return 0;  // the classes without behaviour read none
  }
}

// The type of the task, or -1 when no task answers (so no type matches).
int32_t TypeOf(qnTaskScript* task, uint32_t id) {
  return static_cast<int32_t>(task->Ask(Signed(id), kTaskMsgQueryType, 0, 0, 0, -1));
}

// Copies `size` bytes of the block out of script memory and sends the copy
// with the message. A size of 0 (the effect classes without behaviour read
// no block) still needs an address that resolves, and sends an empty block.
void SendBlockCopy(qnScriptVm* vm, qnTaskScript* task, uint32_t id, qnTaskMessageType message, uint32_t address,
                   uint32_t size) {
  std::array<uint8_t, kEffectBlockMaxSize> copy{};
  if (size == 0 ? vm->ResolveAddress(address) == nullptr : !vm->ReadRange(address, copy.data(), size)) return;
  task->Ask(Signed(id), message, 0, TaskParam(copy.data()));
}

// The message with a copy of the block its receiver reads.
void SendBlock(qnScriptVm* vm, qnTaskScript* task, uint32_t id, qnTaskMessageType message, uint32_t address) {
  SendBlockCopy(vm, task, id, message, address, EffectBlockSize(message));
}

// 196 (task, block): the type's setup message.
int32_t NativeEffectSetup(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskScript* task = ScriptHost(host);
  const std::optional<qnTaskMessageType> message = EffectSetupMessageForType(TypeOf(task, args[0]));
  if (message) SendBlock(vm, task, args[0], *message, args[1]);
  return kScriptContinue;
}

int32_t Send(void* host, uint32_t id, qnTaskMessageType message) {
  ScriptHost(host)->Ask(Signed(id), message);
  return kScriptContinue;
}
int32_t NativeEffectStart(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  return Send(host, args[0], kTaskMsgEffectStart);
}
int32_t NativeEffectStop(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  return Send(host, args[0], kTaskMsgEffectStop);
}
int32_t NativeEffectFinish(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  return Send(host, args[0], kTaskMsgEffectFinish);
}

// 199 (task, 64-byte block).
int32_t NativeSendUnclaimedBlock(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  SendBlock(vm, ScriptHost(host), args[0], kTaskMsgUnclaimedBlock, args[1]);
  return kScriptContinue;
}

// 200 (task): its running answer; 0 when no task answers.
int32_t NativeEffectRunning(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ScriptHost(host)->Ask(Signed(args[0]), kTaskMsgEffectRunning)));
}

// 201 (task, selector, block): the adjustment of a running raster or hydro effect.
int32_t NativeEffectAdjust(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (args[1] != 0) return kScriptContinue;
  qnTaskScript* task = ScriptHost(host);
  const int32_t type = TypeOf(task, args[0]);
  if (type == kTaskTypeEffRaster) SendBlock(vm, task, args[0], kTaskMsgRasterAdjust, args[2]);
  if (type == kTaskTypeEffHydro) SendBlock(vm, task, args[0], kTaskMsgHydroAdjust, args[2]);
  return kScriptContinue;
}

// 202 (task, block): new source images for a wipe or a fade.
int32_t NativeEffectImages(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskScript* task = ScriptHost(host);
  const int32_t type = TypeOf(task, args[0]);
  if (type != kTaskTypeEff2DWipe && type != kTaskTypeEff2DFade) return kScriptContinue;
  // The block is laid out like the class's setup block (both types have one).
  SendBlockCopy(vm, task, args[0], kTaskMsgEffectImages, args[1], EffectBlockSize(*EffectSetupMessageForType(type)));
  return kScriptContinue;
}

}  // namespace

void RegisterRectTaskVarNatives(qnScriptNative* table) {
  table[196] = NativeEffectSetup;
  table[197] = NativeEffectStart;
  table[198] = NativeEffectStop;
  table[199] = NativeSendUnclaimedBlock;
  table[200] = NativeEffectRunning;
  table[201] = NativeEffectAdjust;
  table[202] = NativeEffectImages;
  table[203] = NativeEffectFinish;
  table[204] = NativeMatrixRotate;
  table[205] = NativeMatrixTranslate;
  table[206] = NativeMatrixScale;
  table[207] = NativeMatrixIdentity;
  table[209] = NativeCreateContext;
  table[210] = NativeGetVariable;
  table[211] = NativeSetVariable;
  table[212] = NativeSetCurrentValue;
  table[213] = NativeEvaluate;
  table[214] = NativeRectClear;
  table[215] = NativeRectUnion;
  table[216] = NativeRectUnionImage;
  table[217] = NativeRectIsEmpty;
  table[218] = NativeRectIntersect;
  table[350] = NativeMatrixInvert;
  table[351] = NativeMatrixCopy;
  table[609] = NativeBackupVariables;
  table[610] = NativeRestoreVariables;
}

}  // namespace qn
