// The built-in resources: menus, accelerator tables, dialog templates, the
// string table and icons, kept as readable text files in resources/ and compiled into
// the program. Each kind is read once, on first use, and found by its number.
// Texts are UTF-8 here; the calls that hand them to the engine convert them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/accelerator.h"
#include "platform/ui/icon.h"
#include "platform/ui/ui_types.h"

namespace pf {

struct MenuTemplateItem {
  enum class Kind : uint8_t { kCommand, kPopup, kSeparator };
  Kind kind = Kind::kCommand;
  uint16_t id = 0;  // command id (0 for popups and separators)
  std::string text_utf8;
  bool grayed = false;
  std::vector<MenuTemplateItem> items;  // a popup's items
};

enum class ControlKind : uint8_t {
  kStatic,
  kGroupBox,
  kPushButton,
  kDefaultButton,  // the button Enter presses
  kCheckBox,
  kRadioButton,
  kEdit,
  kListBox,
  kComboBox,  // a drop-down list
  kTrackBar,
  kProgress,
  kListView,   // report view: columns, rows of cells
  kUpDown,     // two arrows that step a number (and its buddy edit field)
  kIpAddress,  // four numbers 0-255
  kTreeView,
  kTab,         // a row of tabs
  kOwnerDrawn,  // drawn by the dialog's procedure (owner_draw.h)
};

struct ControlTemplate {
  ControlKind kind = ControlKind::kStatic;
  int32_t id = -1;  // -1 for labels nobody addresses
  std::string text_utf8;
  RECT dlu;  // in dialog units
  bool disabled = false;
  bool hidden = false;
  bool read_only = false;
  bool multiline = false;
  bool new_group = false;         // starts a group of radio buttons
  bool sorted = false;            // a list that keeps its items in order
  uint32_t limit = 0;             // edit: the most characters typed (0 = no limit)
  bool single_selection = false;  // list view: one row selected at most
  bool multiple = false;          // list box: each item is selected on its own
  bool reversed = false;          // track bar: its lowest position at the right end
  // The string that explains the control in a tooltip; -1 for the one
  // numbered by its id. Ids repeat across dialogs, their meanings do not.
  int32_t tip_id = -1;
};

struct DialogTemplate {
  int32_t id = 0;
  std::string caption_utf8;
  int32_t width_dlu = 0;
  int32_t height_dlu = 0;
  bool modeless = false;  // created hidden for CreateDialogParam
  bool close_box = true;  // a caption with a close box
  std::vector<ControlTemplate> controls;
};

// Null when the resource is not built in.
const std::vector<MenuTemplateItem>* FindMenuTemplate(int32_t id);
const AcceleratorTable* FindAcceleratorTable(int32_t id);
const DialogTemplate* FindDialogTemplate(int32_t id);
const IconImage* FindIconResource(int32_t id);
// The string's UTF-8 text; false when there is none.
bool FindStringResource(int32_t id, std::string& utf8);

// The messages of resources that could not be read (empty when all are
// well): a broken built-in file is a fault of the build, which a test checks.
std::vector<std::string> ResourceLoadErrors();

// Every UTF-8 text the built-in resources hold, for the glyphs a view must
// be able to draw.
std::vector<std::string_view> AllResourceTexts();

namespace ui_detail {
// One built-in file: its name under resources/ and its whole text.
struct EmbeddedResourceFile {
  const char* name;
  std::string_view text;
};
// Made by the build from resources/*.txt.
const std::vector<EmbeddedResourceFile>& EmbeddedResourceFiles();
}  // namespace ui_detail

}  // namespace pf
