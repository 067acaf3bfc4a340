// The handlers of the system command table, one family per source file, and
// the word helpers they share. Each handler has the table's row signature.
#pragma once

#include <cstdint>
#include <string>

class qnFEScriptContext;

namespace qn::fesys {

// Word k of the line (string-variable references expanded); empty when the
// line has no such word.
std::string Word(qnFEScriptContext* context, const char* text, int32_t k);
// The value of word k: false (value untouched) when the line has no word k.
bool WordValue(qnFEScriptContext* context, const char* text, int32_t k, int32_t* value);
// Stores into the integer variable with that index: ignored outside the
// variable array; the expression context's changed flag is set either way.
void StoreVariable(qnFEScriptContext* context, int32_t index, int32_t value);
// The engine's random number; 0 when there is no generator.
uint32_t NextRandom();
// "save0003.dat" for save 3: the numbered saves the save commands read and
// write, and the ones save panels show (fe_system_saves.cpp).
std::string NumberedSaveName(int32_t number);
// The folder the script's saves live in; empty when none is set, which names
// no folder (the saves are refused).
const char* SaveFolderOf(qnFEScriptContext* context);

#define QN_FE_SYSTEM_ROW(name) \
  int32_t name(qnFEScriptContext* context, char* block, int32_t* line, const char* text, int32_t* jumped)

// Requests for the task (fe_system_requests.cpp).
QN_FE_SYSTEM_ROW(EndFes);
QN_FE_SYSTEM_ROW(EndQns);
QN_FE_SYSTEM_ROW(BaseImage);
QN_FE_SYSTEM_ROW(ConfigOpen);
QN_FE_SYSTEM_ROW(AutoMove);
QN_FE_SYSTEM_ROW(RestoreMove);
QN_FE_SYSTEM_ROW(React);
QN_FE_SYSTEM_ROW(BaseButtonPriority);
QN_FE_SYSTEM_ROW(Send);
QN_FE_SYSTEM_ROW(ResetActive);
// The gallery register (fe_system_gallery.cpp).
QN_FE_SYSTEM_ROW(CgRegInit);
QN_FE_SYSTEM_ROW(CgReg);
QN_FE_SYSTEM_ROW(CgRegAny);
QN_FE_SYSTEM_ROW(CgRegNum);
QN_FE_SYSTEM_ROW(CgRegMax);
QN_FE_SYSTEM_ROW(CgRegTable);
// Save files (fe_system_saves.cpp).
QN_FE_SYSTEM_ROW(SaveExist);
QN_FE_SYSTEM_ROW(DataSave);
// Settings (fe_system_settings.cpp).
QN_FE_SYSTEM_ROW(Config);
QN_FE_SYSTEM_ROW(GetConf);
QN_FE_SYSTEM_ROW(SetConf);
// Numbers, files and the debug clock (fe_system_values.cpp).
QN_FE_SYSTEM_ROW(Rand);
QN_FE_SYSTEM_ROW(RandTable);
QN_FE_SYSTEM_ROW(SysVoice);
QN_FE_SYSTEM_ROW(FileExist);
QN_FE_SYSTEM_ROW(Debug);
QN_FE_SYSTEM_ROW(DebugTime);
// String variables and the string table (fe_system_strings.cpp).
QN_FE_SYSTEM_ROW(StrVar);
QN_FE_SYSTEM_ROW(SetStringTable);
QN_FE_SYSTEM_ROW(GetStringTable);

#undef QN_FE_SYSTEM_ROW

}  // namespace qn::fesys
