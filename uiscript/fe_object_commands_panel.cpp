// Object commands on panels and save panels: which items are shown, the
// picture fonts of text items, the descriptions a save panel fills from a
// save, loading a save and reading its variables.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "uiscript/fe_argument_forms.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fe::objcmd {

namespace {

// The numbers one dispid line may walk over all its panels and ranges, so a
// range such as [0-2147483647], or an array of panels, cannot hold the frame.
constexpr int64_t kDispidLineSteps = 65536;

// kPanelFull and kLineSpent stop different things. A full panel loses the rest of its own ranges
// and the walk goes on to the next element, while a spent line ends the walk, since its panels
// share one step count.
enum class ShowOutcome { kDone, kPanelFull, kLineSpent };

// Shows every number from first to last, counting the steps of the line.
ShowOutcome ShowItemRange(qnFEScriptObjPanel* panel, int32_t first, int32_t last, int64_t* steps) {
  // The counter has 64 bits because last may be 2147483647: a 32-bit n would overflow on stepping
  // past it. A first above last shows nothing and counts as done.
  for (int64_t n = first; n <= last; ++n) {
    // Tested before the step is counted, so a line may try exactly 65536 numbers. The next one, in
    // this range or a later one, gives kLineSpent.
    if (*steps >= kDispidLineSteps) return ShowOutcome::kLineSpent;
    ++*steps;
    if (!panel->SetDisplayed(static_cast<int32_t>(n), 1)) return ShowOutcome::kPanelFull;
  }
  return ShowOutcome::kDone;
}

// The description a ptype line gives; false when the keyword is unknown
// or a required argument is missing.
bool BuildDescription(const qnFECommandArgs& args, qnFEPanelDescription* d) {
  const std::string keyword = args.Text(1);
  // Leaves *out as it was when the argument is absent. The caller then returns false with d partly
  // filled, which does no harm because PanelType drops the whole description.
  auto required = [&](int32_t k, int32_t* out) {
    const std::optional<int32_t> value = args.OptionalValue(k);
    if (value) *out = *value;
    return value.has_value();
  };
  if (keyword == "NORM") {
    d->kind = kFESaveItemNorm;
  } else if (keyword == "IMAGE" || keyword == "STR") {
    d->kind = keyword == "IMAGE" ? kFESaveItemImage : kFESaveItemString;
    d->source = kFESaveFromVariable;
  } else if (keyword == "SIMAGE") {
    d->kind = kFESaveItemImage;
    d->source = kFESaveFromPictureChunk;
    if (!required(3, &d->chunk_tag)) return false;
  } else if (keyword == "IMAGEOBJ") {
    d->kind = kFESaveItemImageObject;
    std::string object;
    if (!args.Reference(3, &object, &d->object_index) || !d->object_name.Assign(object)) return false;
  } else if (keyword == "SSTR") {
    d->kind = kFESaveItemString;
    d->source = kFESaveFromTextChunk;
    if (!required(3, &d->chunk_tag) || !required(4, &d->style.size) || !required(5, &d->style.per_line) ||
        !required(6, &d->style.colour))
      return false;
    // Two bits of argument 7 are used: 1 sets flags[0], 2 sets flags[1], 3 sets both and 4 sets
    // neither.
    const int32_t flags = args.Value(7);
    d->style.flags[0] = flags & 1;
    d->style.flags[1] = (flags >> 1) & 1;
    d->style.further = args.Value(8);
    d->style.max_lines = args.Value(9, 1);
    d->style.line_gap = args.Value(10);
  } else if (keyword == "NUM_S") {
    d->kind = kFESaveItemNumberText;
  } else if (keyword == "NUM_O" || keyword == "NUM_O2") {
    d->kind = kFESaveItemNumberObject;
    d->raw_cell = keyword == "NUM_O2" ? 1 : 0;
    std::string object;
    if (!args.Reference(3, &object, &d->object_index) || !d->object_name.Assign(object)) return false;
    if (!args.Has(4)) return false;
    qnFEItemSpec spec{};
    if (!ParseItemSpec(args.context(), args.Text(4).c_str(), &spec)) return false;
    d->source = spec.kind;
    // The number is a variable's number just for kind 0; for another kind the variable is put at 0
    // and source tells where the value comes from.
    d->variable = spec.kind == 0 ? spec.number : 0;
    d->digit_place = spec.value;
  } else if (keyword == "NUM_I") {
    d->kind = kFESaveItemNumberPicture;
  } else {
    return false;
  }
  return true;
}

}  // namespace

QN_FE_OBJECT_COMMAND(DisplayItems) {
  const qnFECommandArgs args(context, text);
  const int32_t shown = args.Value(1, 1) != 0 ? 1 : 0;
  std::vector<std::pair<int32_t, int32_t>> ranges;
  // The list ends at the first absent argument. The ranges are parsed before the walk, so each
  // panel gets the same numbers and no argument is evaluated again per panel.
  for (int32_t k = 2; args.Has(k); ++k) {
    int32_t first = 0;
    int32_t last = 0;
    ParseRange(context, args.Text(k).c_str(), &first, &last);
    ranges.emplace_back(first, last);
  }
  // Lives outside the lambda so that the count runs on from panel to panel: two panels given
  // [0-99] use up to 200 steps.
  int64_t steps = 0;
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    qnFEScriptObjPanel* panel = AsPanel(object);
    if (!panel) return true;
    for (const auto& [first, last] : ranges) {
      // Hiding hands the whole range to the panel in one call, so it takes no steps and cannot
      // spend the line.
      if (!shown) {
        panel->HideDisplayedRange(first, last);
        continue;
      }
      const ShowOutcome outcome = ShowItemRange(panel, first, last, &steps);
      if (outcome == ShowOutcome::kPanelFull) {
        context->ReportRunError("dispid %s: a panel shows at most %d items; the rest is left out", name,
                                qn::kFEMaxDisplayedItems);
        // Leaves the range loop alone; the lambda still returns true, so the next panel gets its
        // turn with the steps that remain.
        break;
      }
      if (outcome == ShowOutcome::kLineSpent) {
        context->ReportRunError("dispid %s: one line shows at most %lld numbers; the rest is left out", name,
                                static_cast<long long>(kDispidLineSteps));
        return false;
      }
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(UserFont) {
  const qnFECommandArgs args(context, text);
  const int32_t count = args.Count();
  // One cell of a file, or a rectangle of a sheet: other counts are no
  // entry at all.
  if (count != 4 && count < 7) return 0;
  qnFEFontEntry entry;
  if (!entry.name.Assign(args.Text(2))) return 0;
  // Item and code are cut to their low 16 bits: 65541 becomes 5, and -1 becomes 65535.
  const int32_t item = static_cast<uint16_t>(args.Value(1));
  entry.code = static_cast<uint16_t>(args.Value(3));
  // values[4] has two uses. With four arguments it holds the cell; with seven or more, arguments 4
  // to 7 fill values[0] to values[3] and values[4] holds kFEFontSheetGlyph to mark a rectangle.
  if (count == 4) {
    entry.values[4] = args.Value(4);
  } else {
    for (int32_t k = 0; k < 4; ++k) entry.values[k] = args.Value(4 + k);
    entry.values[4] = kFEFontSheetGlyph;
  }
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjPanel* panel = AsPanel(object)) panel->AddFontEntry(item, entry);
    return true;
  });
  return 0;
}

// Argument 1 is the keyword and argument 2 the item. The description is built once and in full
// before the walk, so a bad line changes no panel and a good one gives the same description to
// each save panel.
QN_FE_OBJECT_COMMAND(PanelType) {
  const qnFECommandArgs args(context, text);
  const std::optional<int32_t> item = args.OptionalValue(2);
  qnFEPanelDescription description;
  if (!item || !BuildDescription(args, &description)) return 0;
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjSavePanel* panel = AsSavePanel(object)) panel->SetDescription(*item, description);
    return true;
  });
  return 0;
}

// Works on a single element. The save number, tag and first value are all required, and they are
// checked together before LoadSave, so an incomplete line leaves the panel with what it had.
QN_FE_OBJECT_COMMAND(SetSave) {
  qnFEScriptObjSavePanel* panel = AsSavePanel(OneElement(context, name, index));
  if (!panel) return 0;
  const qnFECommandArgs args(context, text);
  const std::optional<int32_t> save = args.OptionalValue(1);
  const std::optional<int32_t> tag = args.OptionalValue(2);
  const std::optional<int32_t> first = args.OptionalValue(3);
  if (!save || !tag || !first) return 0;
  panel->LoadSave(qn::fesys::NumberedSaveName(*save).c_str(), *tag, *first);
  return 0;
}

// Argument 1 is the variable's number and argument 2 the place the answer goes. If either is
// absent nothing is stored.
QN_FE_OBJECT_COMMAND(GetFlag) {
  const qnFEScriptObjSavePanel* panel = AsSavePanel(OneElement(context, name, index));
  if (!panel) return 0;
  const qnFECommandArgs args(context, text);
  const std::optional<int32_t> flag = args.OptionalValue(1);
  if (!flag || !args.Has(2)) return 0;
  args.Store(2, panel->GetSaveVariable(*flag));
  return 0;
}

}  // namespace qn::fe::objcmd
