// The shared module that holds the COLLADA reader and the object-model
// library it links (with the libraries that one pulls in). The program maps
// it when the first model loads, so a game without 3D never pays for the
// library at start-up. It is looked for beside the program and, for a
// program of the build tree, where the build put it (platform/os/program_module.h).
#pragma once

#include <string>
#include <vector>

namespace pf {

struct ColladaElement;

// The module's entry points, found by name: LoadColladaDocument's and
// ParseColladaOnly's work (collada_document.h). The tree is handed over to
// the caller; `why` may be null. The module and the program come from one build.
using ColladaLoadEntry = ColladaElement* (*)(const char* text, const std::string& uri, std::string* why);
using ColladaParseOnlyEntry = bool (*)(const char* text, const std::string& uri);
inline constexpr char kColladaLoadEntryName[] = "qvr_collada_load";
inline constexpr char kColladaParseOnlyEntryName[] = "qvr_collada_parse_only";

struct ColladaReaderEntries {
  ColladaLoadEntry load = nullptr;
  ColladaParseOnlyEntry parse_only = nullptr;
};

// The module's file name.
const char* ColladaReaderModuleFileName();

// The folders the module is looked for in, in order.
std::vector<std::string> ColladaReaderModuleFolders();

// Loads the module from the first of `folders` that holds it and finds its
// entries; false, with a reason that names the module and the folders looked
// in, when none holds it or it does not load.
namespace by_path {
bool LoadColladaReaderModule(const std::vector<std::string>& folders, ColladaReaderEntries* entries,
                             std::string* error);
}  // namespace by_path

}  // namespace pf
