/*
 * Reads COLLADA text through a module loaded at run time and offers lookups on the element tree it
 * returns. The first load or parse request with text brings the module in, and its two entry
 * points, or the reason it failed, are kept for the process. Without the module both requests
 * simply fail.
 */
#include "platform/collada/collada_document.h"

#include <cstdio>
#include <mutex>

#include "platform/collada/collada_reader_module.h"
#include "platform/os/console_note.h"
#include "platform/os/program_module.h"

namespace pf {

namespace {

// The first load's outcome serves every later model: a missing module stays
// missing for the life of the process, and the reason is printed once.
struct LoadedColladaReader {
  ColladaReaderEntries entries;
  bool loaded = false;
  std::string error;
};

const LoadedColladaReader& ProgramColladaReader() {
  static LoadedColladaReader reader;
  static std::once_flag once;
  // Threads that arrive during the first load wait here, so reader is complete, and no longer
  // changes, when it is returned.
  std::call_once(once, [] {
    reader.loaded = by_path::LoadColladaReaderModule(ColladaReaderModuleFolders(), &reader.entries, &reader.error);
    if (!reader.loaded) pf::ConsoleNote("3D models cannot be read: %s", reader.error.c_str());
  });
  return reader;
}

}  // namespace

const char* ColladaReaderModuleFileName() { return QVR_COLLADA_READER_MODULE_FILE; }

std::vector<std::string> ColladaReaderModuleFolders() {
  return ProgramModuleFolders(QVR_BUILD_TREE_DIR, QVR_COLLADA_READER_MODULE_BUILD_DIR);
}

bool by_path::LoadColladaReaderModule(const std::vector<std::string>& folders, ColladaReaderEntries* entries,
                                      std::string* error) {
  std::vector<void*> found;
  if (!by_path::LoadProgramModule(folders, ColladaReaderModuleFileName(), "the COLLADA reader",
                                  {kColladaLoadEntryName, kColladaParseOnlyEntryName}, &found, error))
    return false;
  if (entries) {
    // found follows the order of the names requested above, so the two must change together. On
    // failure entries is left untouched.
    entries->load = reinterpret_cast<ColladaLoadEntry>(found[0]);
    entries->parse_only = reinterpret_cast<ColladaParseOnlyEntry>(found[1]);
  }
  return true;
}

// A linear search where the first match wins. The pointer leads into this element and is good only
// while its attributes stay as they are.
const std::string* ColladaElement::Attribute(std::string_view attribute) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute) return &value;
  }
  return nullptr;
}

// A missing attribute and an empty one look the same here; use Attribute to tell them apart.
std::string_view ColladaElement::AttributeOr(std::string_view attribute) const {
  const std::string* value = Attribute(attribute);
  return value ? std::string_view(*value) : std::string_view();
}

// Looks at direct children only, and the element keeps ownership of the result.
const ColladaElement* ColladaElement::Child(std::string_view element) const {
  for (const auto& child : children) {
    if (child->name == element) return child.get();
  }
  return nullptr;
}

std::unique_ptr<ColladaElement> LoadColladaDocument(const char* text, const std::string& uri, std::string* why) {
  // Null text fails without loading the module and leaves why unchanged.
  if (!text) return nullptr;
  const LoadedColladaReader& reader = ProgramColladaReader();
  if (!reader.loaded) {
    if (why) *why = reader.error;
    return nullptr;
  }
  return std::unique_ptr<ColladaElement>(reader.entries.load(text, uri, why));
}

bool ParseColladaOnly(const char* text, const std::string& uri) {
  if (!text) return false;
  const LoadedColladaReader& reader = ProgramColladaReader();
  // A missing reader gives the same false as text that does not parse.
  return reader.loaded && reader.entries.parse_only(text, uri);
}

}  // namespace pf
