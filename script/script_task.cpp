/*
 * Turns task-tree traffic into script execution. HandleMessage answers queries from the machine's
 * state or builds an event, which runs the machine at once on the game thread and is otherwise
 * parked under a lock. Update then works in a fixed order: children, parked items, queued events,
 * one slice. Every run of the machine is counted in machine_calls_, because a native called by the
 * script can come back into StartScript and replace the holder it is running from. Saving reads
 * the same machine through the three save methods at the end, which rely on each other's checks.
 */
#include "script/script_task.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "core/file_manager.h"
#include "core/start_script_failure.h"
#include "script/particle_task.h"
#include "script/script_native_table.h"
#include "script/script_task_messages.h"
#include "script/script_task_report.h"
#include "task/plane_messages.h"
#include "task/task_numbers.h"

namespace {

// Messages of the script task without a name of their own in the global
// numbering.

// (y AND 0xFFFF) << 16 | (x AND 0xFFFF) of a point of two int32, 0 for none.
int32_t PackPoint(intptr_t p) {
  const auto* point = TaskParamPtr<const int32_t>(p);
  if (!point) return 0;
  // Masking as unsigned keeps a negative coordinate from spilling its sign bits into the other
  // half: x = -1, y = 5 gives 0x0005FFFF. Coordinates beyond 16 bits wrap, so x = 65536 packs as
  // 0.
  return static_cast<int32_t>((static_cast<uint32_t>(point[1]) & 0xFFFFu) << 16 |
                              (static_cast<uint32_t>(point[0]) & 0xFFFFu));
}

int32_t Word(intptr_t v) { return static_cast<int32_t>(v); }

// The text of a message parameter cut to a kept-text field (39 characters).
size_t KeptLength(const char* text) { return strnlen(text, qnTaskScript::kKeptTextSize - 1); }

}  // namespace

namespace qn {
namespace {

// Read once in each task's constructor, so a maker set later serves only the tasks made after it.
std::atomic<ScriptStringTableMaker> g_string_table_maker{nullptr};
// The thread that runs the update pass; script code runs on no other.
std::atomic<std::thread::id> g_game_thread{};

qnTaskBase* MakeScriptTask(const qnTaskCreateArgs& args) { return new qnTaskScript(args); }

}  // namespace

void ScriptTaskObject::Reset() {
  // A borrowed object is only forgotten, since its owner destroys it. Clearing the fields
  // afterwards makes a second Reset harmless.
  if (object && destroy && !borrowed) destroy(object);
  object = nullptr;
  destroy = nullptr;
  borrowed = false;
}

// The pointer passed in must not be the one already owned, because Reset destroys that before the
// new one is stored.
void ScriptTaskObject::Own(void* p, void (*fn)(void*)) {
  Reset();
  object = p;
  destroy = fn;
}

// The same rule as for Own holds here, which is why the callers in this task compare the pointer
// with the held one before they borrow.
void ScriptTaskObject::Borrow(void* p) {
  Reset();
  object = p;
  borrowed = true;
}

void SetScriptStringTableMaker(ScriptStringTableMaker maker) { g_string_table_maker.store(maker); }

void MarkScriptGameThread() { g_game_thread.store(std::this_thread::get_id()); }

void RegisterScriptTaskTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeScript, MakeScriptTask);
  RegisterParticleTaskType(factory);
  SetScriptFileReader(ReadGameScriptFile);
}

bool ReadGameScriptFile(const char* name, std::vector<uint8_t>* out) {
  qnFileManager* manager = qnFileManager::Instance();
  if (!manager || !name) return false;
  std::unique_ptr<qnFileBase> file(manager->Lookup(name, kOpenModeFolderFirst));
  if (!file) return false;
  const int32_t size = file->GetSize();
  // Refused before the resize: a negative size cast to size_t would ask for an enormous buffer.
  if (size <= 0) return false;
  out->resize(static_cast<size_t>(size));
  // After a short read the buffer is already resized but the answer is false, so a caller must go
  // by the result and not by the buffer's size.
  return file->Read(out->data(), static_cast<uint32_t>(size)) == size;
}

}  // namespace qn

qnTaskScript::qnTaskScript(const qnTaskCreateArgs& args)
    : qnTaskBase(args.frame_rate, args.id, args.name),
      screen_(args.screen),
      window_(args.window),
      variable_block_(static_cast<uint8_t*>(args.variable_block)),
      variable_block_size_(args.variable_block ? args.variable_block_size : 0) {
  holder_ = std::make_unique<qnScriptHolder>(variable_block_, variable_block_size_);
  holder_->SetNatives(qn::ScriptTaskNatives(), this);
  // At most 259 characters are copied. The field starts zeroed, so the terminator is already in
  // place.
  if (args.save_folder) std::memcpy(save_folder_, args.save_folder, strnlen(args.save_folder, kSaveFolderSize - 1));
  // A plain assignment is enough here because the member is still empty and there is nothing to
  // destroy.
  if (qn::ScriptStringTableMaker maker = qn::g_string_table_maker.load()) string_table_ = maker();
}

qnTaskScript::~qnTaskScript() {
  // The children go first, while this task's handler still answers them.
  DestroyTree();
  ReleaseHeldImages();
  retired_.clear();
  holder_.reset();
  // ScriptTaskObject has no destructor, so without these Reset calls an owned object would never
  // be destroyed.
  expr_context_.Reset();
  scene_data_.Reset();
  name_list_.Reset();
  movie_player_.Reset();
  string_table_.Reset();
  queue_.clear();
}

// Until some thread has been marked, the stored id is the default one, which equals no running
// thread, so requests are kept for the first update.
bool qnTaskScript::OnGameThread() const { return qn::g_game_thread.load() == std::this_thread::get_id(); }

// When nothing writes the out word the caller gets the initial value back, so passing -1, for
// instance, can tell no answer from an answer of 0.
intptr_t qnTaskScript::Ask(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                           intptr_t initial) {
  intptr_t out = initial;
  Send(id(), target, type, p1, p2, p3, &out);
  return out;
}

void qnTaskScript::SetKeptText(const char* text) {
  if (!text) return;
  const size_t n = KeptLength(text);
  // memmove, because the text can be this very field: HandleScriptRequest broadcasts a set-text
  // message that points at kept_text_.
  std::memmove(kept_text_, text, n);
  kept_text_[n] = 0;
}

// Holding the same image twice makes two entries, each with its own release; ReleaseHeldImage
// takes away only the first of them.
void qnTaskScript::HoldImage(void* image, void (*release)(void*)) {
  if (image) held_images_.push_back({image, release});
}

bool qnTaskScript::ReleaseHeldImage(void* image) {
  auto it = std::find_if(held_images_.begin(), held_images_.end(),
                         [image](const HeldImage& held) { return held.image == image; });
  if (it == held_images_.end()) return false;
  // Copied out and erased before the release call: the iterator dies with the erase, and a release
  // function that came back here would no longer find the entry.
  const HeldImage held = *it;
  held_images_.erase(it);
  if (held.release) held.release(held.image);
  return true;
}

// A release function must not hold or release images of this task, because the loop is still
// walking the vector when it runs.
void qnTaskScript::ReleaseHeldImages() {
  for (const HeldImage& held : held_images_)
    if (held.release) held.release(held.image);
  held_images_.clear();
}

// --- running the machine ------------------------------------------------------

namespace {
// Starts with run-now nested inside one another (game thread only).
constexpr int kMaxNestedStarts = 16;
// One count shared by all script tasks, so a ring of tasks starting one another is bounded as well
// as a script that restarts itself.
int g_nested_starts = 0;
}  // namespace

// Example: a slice counts 1, and an event delivered from one of its natives counts 2. If that
// event starts a new script, the old holder is retired; the inner end leaves it alone at 1, and
// the outer end frees it at 0. Each increment therefore needs its matching call here.
void qnTaskScript::EndMachineCall() {
  if (--machine_calls_ == 0) retired_.clear();
}

void qnTaskScript::ReportFault(const qnScriptHolder* holder, const qnScriptVm* machine) {
  // A faulted machine keeps its stop reason, so without the remembered pointer the fault would be
  // told again after each further slice or delivery. StartScript clears the pointer, since a new
  // machine might lie at the same address.
  if (!machine || !qn::IsScriptFault(machine->stop_reason()) || machine == reported_fault_) return;
  reported_fault_ = machine;
  qn::ReportScriptFault(name(), holder ? holder->name() : "", *machine);
}

int32_t qnTaskScript::RunSlice() {
  // This raw pointer stays valid through the run: while machine_calls_ is above 0, StartScript
  // moves the holder to retired_ instead of destroying it.
  qnScriptHolder* holder = holder_.get();
  if (!holder) return 0;
  ++machine_calls_;
  const int32_t result = holder->Run();
  ReportFault(holder, holder->machine());
  // A script that started another script in this task during the slice has
  // replaced the holder; the running flag then belongs to the new one.
  const bool same = holder_.get() == holder;
  // The old holder may be freed here, so the fault report and the comparison have to come first.
  EndMachineCall();
  // The callers store the answer in running_. If the old script ends with 0 after its native
  // started a new one, answering that 0 would stop the new script before it ran.
  return same ? result : running_;
}

int32_t qnTaskScript::DeliverToMachine(qnScriptEvent* event) {
  qnScriptVm* vm = machine();
  if (!vm) return 0;
  // Taken before the delivery, because the script may replace holder_ during it and the report
  // needs the name of the holder that ran.
  const qnScriptHolder* holder = holder_.get();
  ++machine_calls_;
  const int32_t result = vm->DeliverEvent(event);
  ReportFault(holder, vm);
  EndMachineCall();
  return result;
}

void qnTaskScript::Defer(Deferred item) {
  std::lock_guard<pf::CriticalSection> hold(deferred_lock_);
  deferred_.push_back(std::move(item));
}

bool qnTaskScript::ApplyDeferred() {
  bool ran = false;
  std::vector<Deferred> items;
  {
    std::lock_guard<pf::CriticalSection> hold(deferred_lock_);
    // Swapped out so that the lock is not held while a start runs script code. Whatever other
    // threads add meanwhile waits for the next update.
    items.swap(deferred_);
  }
  for (Deferred& item : items) {
    intptr_t ignored = 0;
    switch (item.type) {
      case kTaskMsgStartScript:
        // The stored path always ends in a NUL, even when the request carried a null path, so it
        // can be read as a C string.
        StartScript(reinterpret_cast<const char*>(item.path.data()), item.p1 != 0);
        ran = ran || (item.p1 != 0 && machine());
        break;
      case kTaskMsgRunScript:
      // This does not defer the request a second time, because Update has marked the current
      // thread as the game thread.
      case kTaskMsgStopScripts: HandleMessage(kTaskSenderOutside, item.type, item.p1, item.p2, 0, &ignored); break;
      // Parked events land behind those the game thread has already queued, whichever came first
      // in time.
      default: queue_.push_back(std::move(item.event)); break;
    }
  }
  return ran;
}

void qnTaskScript::Queue(const qnScriptEvent& event, std::vector<uint8_t> copy) {
  // queue_ has no lock of its own, so another thread must go through the guarded list.
  if (OnGameThread()) {
    queue_.push_back({event, std::move(copy)});
    return;
  }
  Deferred item;
  item.event = {event, std::move(copy)};
  Defer(std::move(item));
}

int32_t qnTaskScript::DeliverOrQueue(const qnScriptEvent& event) {
  if (!OnGameThread()) {
    // The script's real answer is not known yet, so the sender gets a fixed 1.
    Queue(event);
    return 1;
  }
  // The machine takes a record it may write to, so it gets a copy and the caller's event stays
  // unchanged.
  qnScriptEvent copy = event;
  return DeliverToMachine(&copy);
}

// A heap copy of the block for the duration of one delivery. The copy is
// freed afterwards only while it is still the last heap block: freeing an
// earlier block would move the blocks the script made during the slice.
int32_t qnTaskScript::DeliverBlockEvent(int32_t sender, int32_t code, const void* data, uint32_t size) {
  qnScriptVm* vm = machine();
  if (!vm || !vm->IsWaitingForEvent()) return 0;
  // An empty block still gets one byte, so that it has an address to free.
  const uint32_t block_size = size ? size : 1;
  const uint32_t address = vm->AllocHeapBlock(block_size);
  if (address == qn::kScriptNoAddress) return 0;
  uint8_t* bytes = vm->ResolveAddress(address);
  if (data && size && bytes) std::memcpy(bytes, data, size);
  // The event carries the true size: an empty block arrives as size 0 with the address of its one
  // spare byte.
  qnScriptEvent event{sender, code, static_cast<int32_t>(size), static_cast<int32_t>(address)};
  const int32_t result = DeliverToMachine(&event);
  // If the script started another one, the old machine may already be freed, so the pointers are
  // compared before vm is touched.
  if (qnScriptVm* now = machine(); now == vm && bytes) {
    const uint32_t at = vm->MakeAddress(bytes);
    // Last means that the bytes still resolve, to a block of the size asked for, with nothing
    // resolving right behind it. A 12-byte block at address A is freed only if the size at A is 12
    // and A + 12 resolves to nothing.
    const bool last = at != qn::kScriptNoAddress && vm->Resolve(at).size == block_size &&
                      vm->ResolveAddress(at + block_size) == nullptr;
    if (last) vm->FreeHeapBlock(at);
  }
  return result;
}

// The events queued before this update, in arrival order; those the script
// does not wait for are dropped. Events queued while these are delivered
// wait for the next update, so a script that answers itself cannot keep an
// update from ending.
void qnTaskScript::DeliverQueuedEvents() {
  std::deque<QueuedEvent> events;
  events.swap(queue_);
  for (QueuedEvent& queued : events) {
    // Fetched anew for each event, since the previous one may have started another script; the
    // remaining events then go to the new machine.
    qnScriptVm* vm = machine();
    if (!vm) break;
    if (!vm->IsWaitingForEvent()) continue;  // the script does not wait: dropped
    if (queued.copy.empty()) {
      DeliverToMachine(&queued.event);
      continue;
    }
    // The heap copy is made only for a delivery, so a dropped event leaves
    // nothing behind in the script's heap.
    const uint32_t size = static_cast<uint32_t>(queued.copy.size());
    const uint32_t address = vm->AllocHeapBlock(size);
    // With no room in the heap the event is dropped, not delivered with an address that leads
    // nowhere.
    if (address == qn::kScriptNoAddress) continue;
    vm->WriteRange(address, queued.copy.data(), size);
    queued.event.p2 = static_cast<int32_t>(address);
    DeliverToMachine(&queued.event);
  }
}

int qnTaskScript::Update(int32_t frame_time, uint32_t frame_arg) {
  // Comes first because the children's updates and the parked requests below may test for the game
  // thread; a parked run or stop request would otherwise be parked again.
  qn::MarkScriptGameThread();
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  // A start with run-now from another thread ran its first slice here: that
  // was this update's slice.
  if (ApplyDeferred() || !running_) return 1;
  // Reached only once a script runs, so a task that idles at first asks its parent for the table
  // later, and then just once.
  if (first_update_) {
    first_update_ = false;
    void* table = nullptr;
    intptr_t ignored = 0;
    if (parent()) Send(id(), parent()->id(), kScriptMsgStringTable, 0, TaskParam(&table), 0, &ignored);
    // Borrowing destroys a table this task owns, so the parent's replaces it. Without the
    // comparison, being answered with its own table would leave a dangling pointer.
    if (table && table != string_table_.object) string_table_.Borrow(table);
  }
  if (machine()) DeliverQueuedEvents();
  // Added before the slice, so a script that reads the counter sees this update included.
  tick_counter_ += frame_arg;
  running_ = RunSlice();
  return 1;
}

void qnTaskScript::StartScript(const char* path, bool run_now) {
  if (!holder_) return;
  // The images go even when the new script then fails to load.
  ReleaseHeldImages();
  if (machine_calls_ > 0) {
    // The machine that asked is still inside a native: it stays alive until
    // its call returns, and the new script gets a holder of its own.
    retired_.push_back(std::move(holder_));
    holder_ = std::make_unique<qnScriptHolder>(variable_block_, variable_block_size_);
    holder_->SetNatives(qn::ScriptTaskNatives(), this);
  }
  reported_fault_ = nullptr;
  if (holder_->LoadFile(path)) running_ = 1;
  // A name that resolves to nothing (no archive category holds scripts, as
  // without startup.xml) has been told by the start-up steps.
  if (holder_->last_error() != qn::ScriptLoadError::kNone && path && *path) {
    const std::string why = qn::ReportScriptNotLoaded(name(), path, holder_->last_error());
    // Other scripts that fail to load are only reported; the box is for the start script, without
    // which there is no game.
    if (game_start_) {
      qn::TellPlayerStartScriptNotLoaded(static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window_)), why);
    }
  }

  void* context = nullptr;
  intptr_t ignored = 0;
  if (parent()) Send(id(), parent()->id(), kScriptMsgExprContext, 0, TaskParam(&context), 1, &ignored);
  // If the parent gives no context, the one already held stays.
  if (context && context != expr_context_.object) expr_context_.Borrow(context);

  kept_text_[0] = 0;
  // The parent writes straight into the field. A script task sends at most 39 characters and a
  // NUL, which just fits; the line below closes the text for a handler that fills all 40 bytes.
  if (parent()) Send(id(), parent()->id(), kTaskMsgGetText, 0, TaskParam(kept_text_), 0, &ignored);
  kept_text_[kKeptTextSize - 1] = 0;

  // A script that starts a script with run-now from its own first slice (itself,
  // or round a ring of tasks) would nest slices without end; past a fixed
  // depth the new script's first slice waits for its task's update instead.
  if (machine() && run_now && g_nested_starts < kMaxNestedStarts) {
    ++g_nested_starts;
    running_ = RunSlice();
    --g_nested_starts;
  }
}

// --- messages ---------------------------------------------------------------

void qnTaskScript::HandleScriptRequest(intptr_t p1, const char* text, intptr_t* out) {
  *out = 1;
  if (!text) return;
  if (machine()) {
    const size_t n = std::strlen(text);
    // The text with two NULs: "ab" becomes the four bytes a, b, 0, 0. The event carries the full
    // text, while the kept text below is cut.
    std::vector<uint8_t> copy(n + 2, 0);
    std::memcpy(copy.data(), text, n);
    Queue({id(), qn::kScriptEventRequest, Word(p1), 0}, std::move(copy));
  }
  // Must precede the broadcast, which passes the kept field itself to the receivers.
  SetKeptText(text);
  qnTaskMessage inner{0, id(), kTaskMsgSetText, 0, TaskParam(kept_text_), 0};
  intptr_t ignored = 0;
  Send(id(), 0, kTaskMsgBroadcast, 0, TaskParam(&inner), 0, &ignored);
}

// The caller must have checked that there is a machine and a record.
void qnTaskScript::AnswerSymbol(qnScriptSymbolRecord* record) const {
  const qnScriptVm* vm = machine();
  const uint32_t word = static_cast<uint32_t>(record->address);
  uint32_t address, offset;
  // Bit 30 selects the host block: 0x40000010 means offset 0x10 there. Other words are offsets
  // into the data area, where a local symbol counts from the argument base: offset 8 with a base
  // of 0x200 reads address 0x208. Bit 31 is masked off either way.
  if (word & 0x40000000u) {
    offset = word & 0x3FFFFFFFu;
    address = qn::kScriptHostBit | offset;
  } else {
    offset = word & 0x7FFFFFFFu;
    if (offset < vm->data_size() && record->local) offset += vm->arg_base();
    address = offset;
  }
  if (record->address_only) {
    // Only the offset is answered, without the host bit, so 0x40000010 gives 0x10.
    record->value = static_cast<int32_t>(offset);
    return;
  }
  auto read = [&](uint32_t width) -> const uint8_t* { return vm->ResolveRange(address, width); };
  // A type code the switch does not know leaves the record's value as it came; a known one whose
  // bytes cannot be resolved gives 0.
  int32_t value = record->value;
  switch (record->type_code) {
    case kScriptSymbolOffset: value = static_cast<int32_t>(offset); break;
    case kScriptSymbolNoValue: value = 0; break;
    case kScriptSymbolInteger:
    case kScriptSymbolIntegerSecond:
    case kScriptSymbolIntegerThird:
    case kScriptSymbolFloat:
      if (const uint8_t* p = read(4))
        std::memcpy(&value, p, 4);
      else
        value = 0;
      break;
    // Signed here and unsigned in the next case: the byte 0xFF reads as -1 as a character and as
    // 255 as a byte.
    case kScriptSymbolCharacter:
      if (const uint8_t* p = read(1))
        value = static_cast<int8_t>(p[0]);
      else
        value = 0;
      break;
    case kScriptSymbolByte:
      if (const uint8_t* p = read(1))
        value = p[0];
      else
        value = 0;
      break;
    case kScriptSymbolShort:
    case kScriptSymbolUnsignedShort:
      if (const uint8_t* p = read(2)) {
        uint16_t half;
        // Copied bytewise, since a script address need not be aligned for a 16-bit read.
        std::memcpy(&half, p, 2);
        value = record->type_code == kScriptSymbolShort ? static_cast<int16_t>(half) : half;
      } else {
        value = 0;
      }
      break;
    default: break;
  }
  record->value = value;
}

intptr_t qnTaskScript::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                     intptr_t* out) {
  (void)p3;
  // Read once for all cases. A delivery can replace and free this machine, so no case may use vm
  // after delivering an event.
  qnScriptVm* vm = machine();
  // Returning 0 ends the handling here, while 1 passes the message on to the base class. Cases
  // that do not write the out word leave the sender's starting value in it.
  switch (type) {
    case kTaskMsgDelete:
      // Delivered before the base acts, so a waiting script can still react while its task is
      // whole.
      if (vm) DeliverOrQueue({-1, qn::kScriptEventDelete, 0, 0});
      return 1;  // the base handling marks the task for deletion
    case kTaskMsgReceiverButton:
      if (vm) DeliverOrQueue({sender, qn::kScriptEventButton, Word(p1), Word(p2)});
      return 0;
    case kTaskMsgReceiverDrag:
      if (vm) DeliverOrQueue({sender, qn::kScriptEventPointer, PackPoint(p1), PackPoint(p2)});
      return 0;
    case kPlaneMsgButtonHover:
      if (vm) DeliverOrQueue({sender, qn::kScriptEventHover, Word(p1), Word(p2)});
      return 0;
    case kTaskMsgButtonPressed:
    case kTaskMsgButtonReleased: {
      const int32_t code = type == kTaskMsgButtonPressed ? qn::kScriptEventPress : qn::kScriptEventRelease;
      if (!vm) {
        *out = 1;
        return 0;
      }
      DeliverOrQueue({sender, code, Word(p1), Word(p2)});
      *out = 0;
      return 0;
    }
    case kTaskMsgSaveSize:
    case kTaskMsgSaveWrite: return 1;  // the base writes the record through SaveData*
    case kTaskMsgSettingsChanged:
    case kTaskMsgResetMessageWindow:
    case kTaskMsgReturnToTitle: {
      const int32_t code = type == kTaskMsgSettingsChanged      ? qn::kScriptEventSettings
                           : type == kTaskMsgResetMessageWindow ? qn::kScriptEventResetWindow
                                                                : qn::kScriptEventReturnToTitle;
      // Queued even on the game thread, so the script does not run inside the sender's call.
      // Without a running script the event stays queued until one runs.
      Queue({sender, code, 0, 0});
      *out = 1;
      return 0;
    }
    case kTaskMsgScriptEvent:
      if (vm) *out = DeliverOrQueue({sender, qn::kScriptEventFromTask, 0, Word(p2)});
      return 0;
    case kTaskMsgGetText:
      // The sender's buffer must have room for kKeptTextSize bytes, as no length is passed.
      if (char* buffer = TaskParamPtr<char>(p2)) std::memcpy(buffer, kept_text_, std::strlen(kept_text_) + 1);
      return 0;
    case kTaskMsgSetText: SetKeptText(TaskParamPtr<const char>(p2)); return 0;
    case kTaskMsgStartScript: {
      const char* path = TaskParamPtr<const char>(p2);
      if (!OnGameThread()) {
        Deferred item;
        item.type = type;
        item.p1 = p1;
        // The characters are copied because the sender's string need not outlive this call.
        if (path) item.path.assign(path, path + std::strlen(path));
        item.path.push_back(0);
        Defer(std::move(item));
        return 0;
      }
      StartScript(path, p1 != 0);
      return 0;
    }
    case kTaskMsgRunScript:
    case kTaskMsgStopScripts:
      if (!OnGameThread()) {
        Deferred item;
        item.type = type;
        item.p1 = p1;
        item.p2 = p2;
        Defer(std::move(item));
        return 0;
      }
      if (type == kTaskMsgRunScript) {
        running_ = 1;
        // The first parameter names a task. The task with that id takes the second parameter as
        // its run state, and any other receiver takes 1: with 30 and 2, task 30 gets state 2.
        if (vm) vm->set_run_state(Word(p1) == id() ? Word(p2) : 1);
      } else {
        running_ = 0;
        if (vm) vm->set_run_state(0);
      }
      return 0;
    case kScriptMsgDataArea:
      // The pointer is lent and is good only while this machine exists; a new start can end that.
      if (vm && p2) *TaskParamPtr<uint8_t*>(p2) = vm->data();
      return 0;
    case kScriptMsgSymbolFirst:
    case kScriptMsgSymbolSecond:
      // No lookup takes place here: the record's address is set to -1 whatever was asked.
      if (auto* record = TaskParamPtr<qnScriptSymbolRecord>(p2)) record->address = -1;
      return 0;
    case kScriptMsgBreakCallback:
      break_context_ = p1;
      break_function_ = p2;
      return 0;
    case kScriptMsgSourceLine:
      if (vm) {
        if (auto* line = TaskParamPtr<int32_t>(p1)) *line = vm->source_line();
        if (auto* name = TaskParamPtr<char>(p2))
          std::memcpy(name, vm->source_name(), std::strlen(vm->source_name()) + 1);
      }
      return 0;
    case kScriptMsgSymbolValue:
      if (vm && p2) AnswerSymbol(TaskParamPtr<qnScriptSymbolRecord>(p2));
      return 0;
    case kScriptMsgConvertAddress:
      if (vm && p2) {
        uint32_t* word = TaskParamPtr<uint32_t>(p2);
        // Converts between a data address and an offset from the argument base. With a base of
        // 0x200, a nonzero first parameter turns 0x208 into 8, and zero turns 8 into 0x208. Words
        // outside the data area stay as they are.
        if ((*word & 0x7FFFFFFFu) < vm->data_size()) *word = p1 ? *word - vm->arg_base() : *word + vm->arg_base();
      }
      return 0;
    case kScriptMsgBreakpoints: breakpoint_list_ = p2; return 0;
    case kTaskMsgScriptVariableBlock:
      // The block and its size are taken together or dropped together, so a bad size also detaches
      // the block. The sender has to keep the memory alive while it is attached.
      if (p2 && p1 > 0 && static_cast<uint64_t>(p1) <= std::numeric_limits<uint32_t>::max()) {
        variable_block_ = TaskParamPtr<uint8_t>(p2);
        variable_block_size_ = static_cast<uint32_t>(p1);
      } else {
        variable_block_ = nullptr;
        variable_block_size_ = 0;
      }
      // The current holder is told at once; holders made later by StartScript get the stored pair.
      if (holder_) holder_->SetHostBlock(variable_block_, variable_block_size_);
      return 0;
    case kScriptMsgEventNow: {
      const auto* event = TaskParamPtr<qnScriptEvent>(p2);
      if (!vm) {
        *out = 1;
        return 0;
      }
      if (!event) return 0;
      if (!OnGameThread()) {
        Queue(*event);
        *out = 1;
        return 0;
      }
      // Run on a copy, so that of all the fields only the code travels back to the sender.
      qnScriptEvent copy = *event;
      *out = DeliverToMachine(&copy);
      // The script may answer through the code of the record it waited with.
      TaskParamPtr<qnScriptEvent>(p2)->code = copy.code;
      return 0;
    }
    case kScriptMsgEventQueued:
      if (const auto* event = TaskParamPtr<qnScriptEvent>(p2)) Queue(*event);
      *out = 1;
      return 0;
    case kScriptMsgMachine:
      if (p2) *TaskParamPtr<qnScriptVm*>(p2) = vm;
      return 0;
    case kScriptMsgSceneAndNames:
      if (p1) *TaskParamPtr<void*>(p1) = scene_data_.object;
      if (p2) *TaskParamPtr<void*>(p2) = name_list_.object;
      return 0;
    case kScriptMsgExprContext:
      if (p2) *TaskParamPtr<void*>(p2) = expr_context_.object;
      return 0;
    case kScriptMsgStringTable:
      if (p2) *TaskParamPtr<void*>(p2) = string_table_.object;
      return 0;
    case kScriptMsgStringsChanged:
      if (p2) *TaskParamPtr<int32_t>(p2) = string_vars_changed_ ? 1 : 0;
      // Cleared after the flag has been answered, so one message can both read and reset it.
      if (p1) string_vars_changed_ = false;
      return 0;
    case kScriptMsgEventBlock: {
      const auto* block = TaskParamPtr<const qnScriptEventBlock>(p2);
      // A size without data is refused, but an empty block is allowed.
      if (!vm || !block || (block->size && !block->data)) return 0;
      if (!OnGameThread()) {
        const auto* bytes = static_cast<const uint8_t*>(block->data);
        // The sender's memory may be gone by the next update, so the bytes travel with the event.
        std::vector<uint8_t> copy(bytes, bytes + block->size);
        Queue({sender, Word(p1), static_cast<int32_t>(block->size), 0}, std::move(copy));
        *out = 1;
        return 0;
      }
      *out = DeliverBlockEvent(sender, Word(p1), block->data, block->size);
      return 0;
    }
    case kTaskMsgScriptRequest: HandleScriptRequest(p1, TaskParamPtr<const char>(p2), out); return 0;
    case kTaskMsgMesListJump:
      if (vm) DeliverOrQueue({sender, qn::kScriptEventMesListJump, 0, Word(p2)});
      return 0;
    default:
      if (qn::kNumberedEventMessageRange.Holds(type)) {
        const bool with_value = qn::kNumberedEventWithValueMessageRange.Holds(type);
        // The offset within the range is added to the first code: message 211 has offset 2 and
        // becomes -65527.
        const int32_t code = qn::kScriptEventNumberedFirst + qn::kNumberedEventMessageRange.Offset(type);
        if (vm) DeliverOrQueue({sender, code, 0, with_value ? Word(p2) : 0});
        return 0;
      }
      return 1;
  }
}

// --- save state ---------------------------------------------------------------

uint32_t qnTaskScript::SaveDataSize() const {
  const qnScriptVm* vm = machine();
  // Snapshot plus data area, so 1000 bytes of data make 1028. With no loaded image the size is 0.
  return vm && vm->HasImage() ? kSnapshotSize + vm->data_size() : 0;
}

uint32_t qnTaskScript::SaveDataWord() const { return SaveDataSize() ? variable_block_size_ : 0; }

// Checks nothing itself: it may be called only when SaveDataSize is not 0, with that many bytes at
// dst and the machine unchanged in between.
void qnTaskScript::WriteSaveData(uint8_t* dst) const {
  const qnScriptVm* vm = machine();
  qnScriptSnapshot snapshot{};
  vm->Snapshot(&snapshot);
  // Cleared after the snapshot is taken, so the field is 0 in the record whatever the machine put
  // there.
  snapshot.reserved = 0;
  std::memcpy(dst, &snapshot, kSnapshotSize);
  std::memcpy(dst + kSnapshotSize, vm->data(), vm->data_size());
}
