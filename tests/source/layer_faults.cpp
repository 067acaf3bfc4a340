#include "tests/source/layer_faults.h"

#include <algorithm>
#include <map>
#include <string>

#include "tests/source/layer_rules.h"

namespace qvrtest {

namespace {

bool MayUse(const std::string& from, const std::string& to) {
  if (from == to) return true;
  const auto uses = AllowedUses().find(from);
  return uses != AllowedUses().end() && uses->second.count(to) != 0;
}

std::string LayerFault(const std::string& from, const std::string& to) {
  if (AllowedUses().count(to) == 0) return "the folder " + to + "/ is no layer of the table";
  return "a layer " + from + " may not use (tests/source/layer_rules.cpp)";
}

// The library a link item names: "libSDL2" of "/usr/lib/x86_64-linux-gnu/
// libSDL2.so" or "-lSDL2"; the item itself for a link option.
std::string LinkedName(const std::string& item) {
  if (item.starts_with("-l")) return "lib" + item.substr(2);
  if (item.starts_with("-")) return item;
  std::string name = item.substr(item.rfind('/') + 1);
  return name.substr(0, name.find('.'));
}

constexpr std::string_view kProbePrefix = "qvr_link_probe_";

}  // namespace

std::vector<IncludeFault> IncludeFaults(const std::string& object, const std::string& folder,
                                        const std::vector<std::string>& files_read, const std::string& source_root,
                                        const std::string& build_root,
                                        const std::set<std::string>& allowed_system_headers) {
  std::vector<IncludeFault> faults;
  const std::string from = LayerOf(folder + "/");
  std::string system_header;
  int system_headers = 0;
  for (const std::string& file : files_read) {
    // The build folder may lie inside the tree: a file generated into it is
    // of the layer whose folder it stands in there.
    std::string relative = PathBelow(file, build_root);
    const bool generated = !relative.empty();
    if (!generated) relative = PathBelow(file, source_root);
    if (!relative.empty()) {
      const std::string to = LayerOf(relative);
      if (generated && to == from) continue;
      if (!MayUse(from, to)) {
        faults.push_back({file, object + " read " + (generated ? "the generated " : "") + relative + ", of " + to +
                                    ": " + LayerFault(from, to)});
      }
    } else if (!MayUseTheSystem(from) && allowed_system_headers.count(file) == 0) {
      // The compiler lists headers in the order it first met them: the
      // first one refused is the one the tree reached for, the rest came
      // with it.
      if (system_header.empty()) system_header = file;
      ++system_headers;
    }
  }
  if (!system_header.empty()) {
    faults.push_back({system_header,
                      object + " read " + system_header + " (and " + std::to_string(system_headers - 1) +
                          " more headers with it), a header of the system or of a platform facility's library: outside "
                          "platform/ only the C++ library and the field libraries of "
                          "tests/support/build_probes/allowed_headers.cpp (and what they read) may be included"});
  }
  return faults;
}

bool LibraryFolderMayLink(const std::string& folder, const std::string& item) {
  const std::string layer = LayerOf(folder + "/");
  if (MayUseTheSystem(layer)) return true;
  // The build's own options for every program: the sanitizers, the linker.
  if (item.starts_with("-fsanitize=") || item.starts_with("-fuse-ld=") || item == "-pthread") return true;
  static const std::set<std::string> kFieldLibraries = {"libz",         "libxml2", "libjpeg",   "libpng",
                                                        "libpng16",     "libogg",  "libvorbis", "libvorbisfile",
                                                        "libvorbisenc", "libm",    "libpthread"};
  return kFieldLibraries.count(LinkedName(item)) != 0;
}

std::vector<std::string> LinkFaults(const BuildRecords& records) {
  std::vector<std::string> faults;
  // What linking each library brings, from its probe's line.
  std::map<std::string, std::set<std::string>> brings;
  for (const BuiltProgram& program : records.programs) {
    if (!program.target.starts_with(kProbePrefix)) continue;
    std::set<std::string>& items = brings[program.target.substr(kProbePrefix.size())];
    items.insert(program.link_items.begin(), program.link_items.end());
    items.insert(program.link_flags.begin(), program.link_flags.end());
  }
  // A project archive linked by its absolute path is the same archive.
  const auto archive_of = [&](const std::string& item) {
    const std::string below = PathBelow(item, records.build_root);
    return records.LibraryByArchive(below.empty() ? item : below);
  };
  const auto judge = [&](const std::string& who, const std::string& folder, const std::set<std::string>& items) {
    const std::string from = LayerOf(folder + "/");
    if (AllowedUses().count(from) == 0) return;
    std::vector<const BuiltLibrary*> archives;
    for (const std::string& item : items) {
      if (const BuiltLibrary* library = archive_of(item)) {
        if (library->target != who) archives.push_back(library);
      }
    }
    for (const std::string& item : items) {
      if (const BuiltLibrary* library = archive_of(item)) {
        const std::string to = LayerOf(library->folder + "/");
        // A library below that links it answers for it.
        const bool brought_by_other = std::any_of(archives.begin(), archives.end(), [&](const BuiltLibrary* below) {
          const auto found = brings.find(below->target);
          return below != library && found != brings.end() && found->second.count(item) != 0;
        });
        if (!MayUse(from, to) && !brought_by_other) {
          faults.push_back(who + " links " + library->target + ", of " + to + ": " + LayerFault(from, to));
        }
        continue;
      }
      const bool brought = std::any_of(archives.begin(), archives.end(), [&](const BuiltLibrary* below) {
        const auto found = brings.find(below->target);
        return found != brings.end() && found->second.count(item) != 0;
      });
      if (!brought && !LibraryFolderMayLink(folder, item)) {
        faults.push_back(who + " links " + item +
                         " itself: a library of the system or of a platform facility, "
                         "which only platform/ links");
      }
    }
  };
  for (const BuiltLibrary& library : records.libraries) {
    const auto found = brings.find(library.target);
    if (found != brings.end()) judge(library.target, library.folder, found->second);
    const std::string from = LayerOf(library.folder + "/");
    for (const std::string& member : library.members) {
      const auto object = records.objects.find(member);
      const std::string to = LayerOf((object != records.objects.end() ? object->second.folder : "") + "/");
      if (object == records.objects.end() || AllowedUses().count(from) == 0 || MayUse(from, to)) continue;
      faults.push_back(library.target + " holds the object " + member + " of " + object->second.target + ", of " + to +
                       ": " + LayerFault(from, to));
    }
  }
  for (const BuiltProgram& program : records.programs) {
    if (program.target.starts_with(kProbePrefix)) continue;
    std::set<std::string> items(program.link_items.begin(), program.link_items.end());
    items.insert(program.link_flags.begin(), program.link_flags.end());
    judge(program.target, program.folder, items);
  }
  return faults;
}

}  // namespace qvrtest
