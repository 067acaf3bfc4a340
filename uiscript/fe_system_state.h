// What the system commands of one UI script keep between lines: the gallery
// register they read (none until cgreg_init makes one), the string variables
// and string table they fill, and the debug clock's start. Saves are read
// and written in the object table's save folder, the one SAVEPANEL objects
// show.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "script/seen_image_table.h"

class qnStrVarTable;

struct qnFESystemState {
  // The CG register: seen pictures from a save and the gallery's table.
  std::unique_ptr<qnSeenImageTable> cg_register;
  // The owning script's string variables (not owned; null: none).
  qnStrVarTable* str_vars = nullptr;
  // Texts the script keeps by number (setstbl, getstbl).
  std::map<int32_t, std::string> string_table;
  // The millisecond clock when "dbgtime start" ran.
  uint32_t debug_start_ms = 0;
};
