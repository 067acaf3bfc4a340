// The system commands that produce numbers: random numbers and shuffles,
// a system voice to play, whether a file exists, and the debug helpers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/file_manager.h"
#include "core/system_config.h"
#include "platform/os/clock.h"
#include "script/expr_engine.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {
namespace {

constexpr int32_t kSystemVoices = std::extent_v<decltype(qnSystemVoiceSettings::play)>;
// randtbl shuffles with this many swaps.
constexpr int32_t kShuffleSwaps = 1001;

// A random number in first ... last (first <= last), the span counted in
// 64 bits so the whole int32 range is one span and never a zero modulus.
int32_t RandomIn(int32_t first, int32_t last) {
  const uint64_t span = static_cast<uint64_t>(int64_t{last} - first) + 1;
  return static_cast<int32_t>(first + static_cast<int64_t>(NextRandom() % span));
}

bool SystemVoicePlayable(int32_t id) {
  if (!g_system_config || id < 0 || id >= kSystemVoices) return false;
  const qnSystemVoiceSettings& voices = g_system_config->settings().system_voice;
  return voices.name[id][0] != '\0' && voices.play[id] != 0;
}

}  // namespace

int32_t Rand(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t variable = 0;
  int32_t min = 0;
  int32_t max = 0;
  if (!WordValue(context, text, 1, &variable) || !WordValue(context, text, 2, &min) ||
      !WordValue(context, text, 3, &max)) {
    return 0;
  }
  // A range that ends before it starts holds only its start.
  StoreVariable(context, variable, max < min ? min : RandomIn(min, max));
  return 0;
}

int32_t RandTable(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t first = 0;
  int32_t last = 0;
  int32_t start = 0;
  int32_t unused = 0;
  if (!WordValue(context, text, 1, &first) || !WordValue(context, text, 2, &last) ||
      !WordValue(context, text, 3, &start) || !WordValue(context, text, 4, &unused)) {
    return 0;
  }
  qnExprContext* expr = context->expr();
  if (!expr || last < first) return 0;
  // Only the variables that exist are filled and shuffled: the slots of the
  // range outside the array hold nothing to swap with.
  const int32_t low = std::max(first, 0);
  const int32_t high = std::min(last, expr->variable_count() - 1);
  if (low > high) return 0;
  for (int32_t k = low; k <= high; ++k)
    expr->SetVariable(k,
                      static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(int64_t{k} - first)));
  for (int32_t n = 0; n < kShuffleSwaps; ++n) {
    const int32_t a = RandomIn(low, high);
    const int32_t b = RandomIn(low, high);
    const int32_t held = expr->GetVariable(a);
    expr->SetVariable(a, expr->GetVariable(b));
    expr->SetVariable(b, held);
  }
  return 0;
}

int32_t SysVoice(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t variable = 0;
  if (!WordValue(context, text, 1, &variable)) return 0;
  std::vector<int32_t> candidates;
  int32_t id = 0;
  // A line holds at most kFEWordSize bytes, so it has fewer words than that.
  bool named = false;
  for (int32_t k = 2; k < static_cast<int32_t>(kFEWordSize) && WordValue(context, text, k, &id); ++k) {
    named = true;
    if (SystemVoicePlayable(id)) candidates.push_back(id);
  }
  if (!named) {
    for (id = 0; id < kSystemVoices; ++id)
      if (SystemVoicePlayable(id)) candidates.push_back(id);
  }
  const int32_t picked = candidates.empty() ? -1 : candidates[NextRandom() % static_cast<uint32_t>(candidates.size())];
  StoreVariable(context, variable, picked);
  return 0;
}

int32_t FileExist(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  const std::string name = Word(context, text, 1);
  int32_t variable = 0;
  if (name.empty() || !WordValue(context, text, 2, &variable)) return 0;
  // The file manager looks only in the game's override folders and
  // archives, so a script cannot probe the rest of the machine.
  StoreVariable(context, variable, ResourceFileExists(name.c_str()) ? 1 : 0);
  return 0;
}

int32_t Debug(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t unused = 0;
  WordValue(context, text, 1, &unused);
  return 0;
}

int32_t DebugTime(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  if (Word(context, text, 1) == "start") context->system().debug_start_ms = pf::TickCount();
  return 0;
}

}  // namespace qn::fesys
