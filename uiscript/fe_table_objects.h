// The table objects of a UI script: IMAGE objects that pick their picture
// file from a table their TABLE parameter loads. A background browser
// (BGTABLE) takes a cell of a name grid, a gallery (BGTABLE2) a cell of a
// marked row of a CSV table, and the character viewers (CHTABLE, CHTABLE2)
// compose a layered-image name from a character table or a data tree.
// Scripts ask a table for counts and cells (`max`, `exist`) and load a cell
// as the picture (`load`); the UI-script task then loads that file like any
// IMAGE's.
//
// Every table file is read through the file manager, so a name from a
// script never reaches a file outside the game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "script/bg_table.h"
#include "script/char_table.h"
#include "script/data_tree.h"
#include "script/marked_csv_table.h"
#include "script/name_grid_table.h"
#include "uiscript/fe_image_objects.h"

// What the table classes share: TABLE is loaded before the IMAGE set-up.
class qnFEScriptObjTableBase : public qnFEScriptObjImage {
 public:
  explicit qnFEScriptObjTableBase(qnFEScriptObjBase* parent) : qnFEScriptObjImage(parent) {}

  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;
  // Reads the table file; 0 (the object keeps the table it had) when the
  // file is missing, empty or not a table of the class's kind.
  virtual int LoadTable(const char* name) = 0;
  // `load`: the cell the values select becomes the picture file; 0 (the
  // picture as it was) when the table gives no text for them.
  virtual int LoadCell(const int32_t* values, int32_t count) = 0;
  // `max`: the count the values ask for; none when the class gives none
  // for them.
  virtual std::optional<int32_t> Max(const int32_t* values, int32_t count) const = 0;

 protected:
  // The text becomes the file name (and the picture is remade); 0 when it
  // does not fit.
  int TakeCellText(const char* text);
};

class qnFEScriptObjBgTable : public qnFEScriptObjTableBase {
 public:
  explicit qnFEScriptObjBgTable(qnFEScriptObjBase* parent);
  // The name is resolved in the category "fes".
  int LoadTable(const char* name) override;
  // Row, column.
  int LoadCell(const int32_t* values, int32_t count) override;
  // The grid's rows.
  std::optional<int32_t> Max(const int32_t* values, int32_t count) const override;
  // 1 when row and column address a non-empty cell.
  int32_t Exist(int32_t row, int32_t column) const;
  const qnNameGridTable& grid() const { return grid_; }

 private:
  qnNameGridTable grid_;
};

class qnFEScriptObjBgTable2 : public qnFEScriptObjTableBase {
 public:
  explicit qnFEScriptObjBgTable2(qnFEScriptObjBase* parent);
  // The name as it stands.
  int LoadTable(const char* name) override;
  // n (the marked row), column.
  int LoadCell(const int32_t* values, int32_t count) override;
  // The marked rows.
  std::optional<int32_t> Max(const int32_t* values, int32_t count) const override;
  int32_t Exist(int32_t n, int32_t column) const;
  // `tonetbl`: replaces the tone table by the file's; without a readable
  // file the object has none. 1 when one was read.
  int LoadToneTable(const char* name);
  // `gettonetbl`: the red, green and blue percentages of the current
  // picture's group; 100 each without a tone table or a group.
  std::array<int32_t, 3> GetTone() const;

 private:
  qnMarkedCsvTable table_;
  std::unique_ptr<qnBgTable> tones_;
};

class qnFEScriptObjChTable : public qnFEScriptObjTableBase {
 public:
  explicit qnFEScriptObjChTable(qnFEScriptObjBase* parent);
  // The name is resolved in the category "fes"; the file must be exactly a
  // character table's size.
  int LoadTable(const char* name) override;
  // Character, variant, set-A index, set-B index (missing ones 0).
  int LoadCell(const int32_t* values, int32_t count) override;
  // Kind, character, variant: 0 the characters in use; 1 the character's
  // variants; 2 and 3 the counts of code sets A and B of the variant (0 for
  // a record outside the table). Another kind gives none.
  std::optional<int32_t> Max(const int32_t* values, int32_t count) const override;
  const qnCharTable& table() const { return table_; }

 private:
  qnCharTable table_;
};

class qnFEScriptObjChTable2 : public qnFEScriptObjTableBase {
 public:
  explicit qnFEScriptObjChTable2(qnFEScriptObjBase* parent);
  // The name as it stands.
  int LoadTable(const char* name) override;
  // Up to 16 values: the composed layered-image name.
  int LoadCell(const int32_t* values, int32_t count) override;
  // The children at the path of up to 16 values.
  std::optional<int32_t> Max(const int32_t* values, int32_t count) const override;
  const qnDataTree& tree() const { return tree_; }

 private:
  qnDataTree tree_;
};

namespace qn::fe {

// The object as a table object; null for another type.
qnFEScriptObjTableBase* AsTable(qnFEScriptObjBase* object);

}  // namespace qn::fe
