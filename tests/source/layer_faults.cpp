/*
 * Holds what the build recorded against the layer table: the files each object read, what
 * libraries and programs link, what archives hold and what the build's commands run. Each check
 * returns its faults as a list, empty when it has none. Paths are first reduced to their place
 * below the source or build root, LayerOf turns that place into a layer, and MayUse asks the table
 * about the pair. LinkFaults also leans on the link probes, programs named after one library whose
 * link line shows what that library brings.
 */
#include "tests/source/layer_faults.h"

#include <algorithm>
#include <map>
#include <string>

#include "tests/source/layer_rules.h"

namespace qvrtest {

namespace {

// A layer may use itself without an entry in the table. A layer the table lacks may use nothing
// else.
bool MayUse(const std::string& from, const std::string& to) {
  if (from == to) return true;
  const auto uses = AllowedUses().find(from);
  return uses != AllowedUses().end() && uses->second.count(to) != 0;
}

// Words the reason once a use has been refused: either the target is no layer at all, or the table
// does not list it for this one.
std::string LayerFault(const std::string& from, const std::string& to) {
  if (AllowedUses().count(to) == 0) return "the folder " + to + "/ is no layer of the table";
  return "a layer " + from + " may not use (tests/source/layer_rules.cpp)";
}

// The library a link item names: "libSDL2" of "/usr/lib/x86_64-linux-gnu/
// libSDL2.so" or "-lSDL2"; the item itself for a link option.
std::string LinkedName(const std::string& item) {
  if (item.starts_with("-l")) return "lib" + item.substr(2);
  if (item.starts_with("-")) return item;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole item is kept. The cut at the
  // first dot drops a version too: /usr/lib/libz.so.1 gives libz.
  std::string name = item.substr(item.rfind('/') + 1);
  return name.substr(0, name.find('.'));
}

// The rest of a probe's target is the target of the library it links, which is how LinkFaults
// pairs the two.
constexpr std::string_view kProbePrefix = "qvr_link_probe_";

// How a fault names a file the compiler read by another path: "<path>,
// which is " before the file's real name.
std::string Named(const std::string& named, const std::string& real) {
  return named == real ? "" : named + ", which is ";
}

}  // namespace

// Files of the tree get a fault each. Refused headers from outside it share one fault, since a
// single system include can bring in many more.
std::vector<IncludeFault> IncludeFaults(const std::string& object, const std::string& folder,
                                        const std::vector<std::string>& files_read, const std::string& source_root,
                                        const std::string& build_root,
                                        const std::set<std::string>& allowed_system_headers) {
  std::vector<IncludeFault> faults;
  // The slash makes the folder read like the start of a file's path, the form LayerOf is given for
  // files.
  const std::string from = LayerOf(folder + "/");
  std::string system_header, system_header_real;
  int system_headers = 0;
  // Every file by its real path: a link in the tree to another layer's
  // header, or to a header of the system, is that header.
  const std::string real_build = RealPath(build_root), real_source = RealPath(source_root);
  for (const std::string& named : files_read) {
    const std::string file = RealPath(named);
    // The build folder may lie inside the tree: a file generated into it is
    // of the layer whose folder it stands in there.
    std::string relative = PathBelow(file, real_build);
    const bool generated = !relative.empty();
    // The build folder is tried first. With a tree at /t and a build in /t/build,
    // /t/build/core/x.h must become core/x.h; measured from the tree it would be build/core/x.h,
    // of another layer.
    if (!generated) relative = PathBelow(file, real_source);
    if (!relative.empty()) {
      const std::string to = LayerOf(relative);
      if (generated && to == from) continue;
      if (!MayUse(from, to)) {
        faults.push_back({named, object + " read " + Named(named, file) + (generated ? "the generated " : "") +
                                     relative + ", of " + to + ": " + LayerFault(from, to)});
      }
    } else if (!MayUseTheSystem(from) && allowed_system_headers.count(file) == 0) {
      // The compiler lists headers in the order it first met them: the
      // first one refused is the one the tree reached for, the rest came
      // with it.
      if (system_header.empty()) {
        system_header = named;
        system_header_real = file;
      }
      // Counts the first refused header as well, hence the - 1 in the message: three refused
      // headers read as the first "and 2 more".
      ++system_headers;
    }
  }
  if (!system_header.empty()) {
    faults.push_back({system_header,
                      object + " read " + Named(system_header, system_header_real) + system_header_real + " (and " +
                          std::to_string(system_headers - 1) +
                          " more headers with it), a header of the system or of a platform facility's library: outside "
                          "platform/ only the C++ library and the field libraries of "
                          "tests/support/build_probes/allowed_headers.cpp (and what they read) may be included"});
  }
  return faults;
}

// Catches a source pulled into another object by an include. It goes by the file's extension,
// whatever layer the file is of, so two sources of the same layer are held apart too.
std::vector<std::string> ForeignSourceFaults(const BuiltObject& object, const std::vector<std::string>& files_read,
                                             const std::string& source_root, const std::string& build_root) {
  std::vector<std::string> faults;
  const std::string real_build = RealPath(build_root), real_source = RealPath(source_root);
  for (const std::string& named : files_read) {
    const std::string file = RealPath(named);
    const std::string relative = PathBelow(file, real_source);
    // Files outside the tree are passed over, and so are generated ones, even when the build
    // folder lies inside the tree.
    if (relative.empty() || !PathBelow(file, real_build).empty()) continue;
    // A name without a dot makes rfind return npos. The min turns that into the string's size, so
    // substr gives an empty extension instead of throwing.
    const std::string extension = relative.substr(std::min(relative.rfind('.'), relative.size()));
    if (extension != ".cpp" && extension != ".cc" && extension != ".cxx" && extension != ".c") continue;
    // The match is on exact text, so the object's sources have to be recorded relative to the
    // source root, as this path is.
    if (std::find(object.sources.begin(), object.sources.end(), relative) != object.sources.end()) continue;
    faults.push_back(object.target + ": " + object.path + " read " + Named(named, file) + relative +
                     ", a source of the tree that is not its own: a source is compiled into one library alone, and "
                     "what is file-local to it stays its own");
  }
  return faults;
}

// Decides on one link item that is no project archive. A layer that may use the system links what
// it likes; the others get the build-wide options and the listed libraries.
bool LibraryFolderMayLink(const std::string& folder, const std::string& item) {
  const std::string layer = LayerOf(folder + "/");
  if (MayUseTheSystem(layer)) return true;
  // The build's own options for every program: the sanitizers, the linker.
  if (item.starts_with("-fsanitize=") || item.starts_with("-fuse-ld=") || item == "-pthread") return true;
  // Names in the form LinkedName returns, so -lz and /usr/lib/libz.so both match libz. Another
  // option starting with a dash is compared whole and finds no entry.
  static const std::set<std::string> kFieldLibraries = {"libz",         "libxml2", "libjpeg",   "libpng",
                                                        "libpng16",     "libogg",  "libvorbis", "libvorbisfile",
                                                        "libvorbisenc", "libm",    "libpthread"};
  return kFieldLibraries.count(LinkedName(item)) != 0;
}

// Works in two passes. The probes are read first because judging any one line needs to know what
// every other library brings.
std::vector<std::string> LinkFaults(const BuildRecords& records) {
  std::vector<std::string> faults;
  // What linking each library brings, from its probe's line, and the
  // folders it has the linker search.
  std::map<std::string, std::set<std::string>> brings;
  std::map<std::string, std::vector<std::string>> searches;
  for (const BuiltProgram& program : records.programs) {
    if (!program.target.starts_with(kProbePrefix)) continue;
    const std::string library = program.target.substr(kProbePrefix.size());
    // Taking the reference creates the entry even when the probe links nothing, so a missing entry
    // later means that there is no probe.
    std::set<std::string>& items = brings[library];
    items.insert(program.link_items.begin(), program.link_items.end());
    items.insert(program.link_flags.begin(), program.link_flags.end());
    searches[library] = program.link_path;
  }
  const auto judge_search = [&](const std::string& who, const std::string& folder,
                                const std::vector<std::string>& link_path) {
    const std::string from = LayerOf(folder + "/");
    // There is nothing to judge without search folders, in a folder outside the table, or in a
    // layer that may use the system.
    if (link_path.empty() || AllowedUses().count(from) == 0 || MayUseTheSystem(from)) return;
    std::string path;
    for (const std::string& word : link_path) path += " " + word;
    faults.push_back(who + " searches folders of its own for libraries (" + path.substr(1) +
                     "): a -l on its line may then name any library there");
  };
  // A project archive linked by its absolute path is the same archive.
  const auto archive_of = [&](const std::string& item) {
    // PathBelow gives an empty string for a path that is not under the build root. The item is
    // then looked up as it was written.
    const std::string below = PathBelow(item, records.build_root);
    return records.LibraryByArchive(below.empty() ? item : below);
  };
  // Judges one link line for the library or program named who. Such a line also carries what its
  // libraries need in turn, so an item is blamed on who only if no library it may use accounts for
  // it.
  const auto judge = [&](const std::string& who, const std::string& folder, const std::set<std::string>& items) {
    const std::string from = LayerOf(folder + "/");
    if (AllowedUses().count(from) == 0) return;
    // The project libraries on the line the folder may use: each answers on
    // its own line for what it brings. One it may not use answers for
    // nothing, so each forbidden link is named, none hidden behind another.
    std::vector<const BuiltLibrary*> answering;
    for (const std::string& item : items) {
      const BuiltLibrary* library = archive_of(item);
      if (library != nullptr && library->target != who && MayUse(from, LayerOf(library->folder + "/"))) {
        answering.push_back(library);
      }
    }
    // If who may use library a, and a's probe lists libb.a, then libb.a on who's line is laid to
    // a. A library's own probe lists that library as well, so itself is left out; otherwise each
    // library would excuse its own presence.
    const auto brought = [&](const std::string& item, const BuiltLibrary* itself) {
      return std::any_of(answering.begin(), answering.end(), [&](const BuiltLibrary* below) {
        const auto found = brings.find(below->target);
        return below != itself && found != brings.end() && found->second.count(item) != 0;
      });
    };
    for (const std::string& item : items) {
      if (const BuiltLibrary* library = archive_of(item)) {
        const std::string to = LayerOf(library->folder + "/");
        // A library's probe names its own archive, so the item that is who itself is no fault.
        if (library->target != who && !MayUse(from, to) && !brought(item, library)) {
          faults.push_back(who + " links " + library->target + ", of " + to + ": " + LayerFault(from, to));
        }
        // A project archive is settled by its layer alone and must not fall through to the test
        // for system libraries below.
        continue;
      }
      // No project library stands behind this item, so there is none to leave out and any
      // answering library may account for it.
      if (!brought(item, nullptr) && !LibraryFolderMayLink(folder, item)) {
        faults.push_back(who + " links " + item +
                         " itself: a library of the system or of a platform facility, "
                         "which only platform/ links");
      }
    }
  };
  // The objects of an archive or a linked file: compiled by the build, of
  // a layer its folder may use.
  const auto judge_objects = [&](const std::string& who, const std::string& folder,
                                 const std::vector<std::string>& objects, const char* verb) {
    const std::string from = LayerOf(folder + "/");
    if (AllowedUses().count(from) == 0) return;
    for (const std::string& path : objects) {
      const std::string below = PathBelow(path, records.build_root);
      // The records key objects by their path below the build root, so an absolute path is
      // shortened before the lookup.
      const auto object = records.objects.find(below.empty() ? path : below);
      if (object == records.objects.end()) {
        // A file that is no known object may still be a project archive, which is judged by its
        // library's layer. If it is neither, its origin is unknown and that is a fault in itself.
        const BuiltLibrary* library = archive_of(path);
        if (library == nullptr) {
          faults.push_back(who + " " + verb + " " + path +
                           ", which the build does not compile: its code is seen by no check");
        } else if (!MayUse(from, LayerOf(library->folder + "/"))) {
          const std::string to = LayerOf(library->folder + "/");
          faults.push_back(who + " " + verb + " " + library->target + ", of " + to + ": " + LayerFault(from, to));
        }
        continue;
      }
      const std::string to = LayerOf(object->second.folder + "/");
      if (MayUse(from, to)) continue;
      faults.push_back(who + " " + verb + " the object " + object->first + " of " + object->second.target + ", of " +
                       to + ": " + LayerFault(from, to));
    }
  };
  for (const BuiltLibrary& library : records.libraries) {
    const std::string from = LayerOf(library.folder + "/");
    const auto found = brings.find(library.target);
    // The probe's line stands in for the library, because a static archive has no link line of its
    // own.
    if (found != brings.end()) {
      judge(library.target, library.folder, found->second);
      judge_search(library.target, library.folder, searches[library.target]);
    } else if (AllowedUses().count(from) != 0) {
      faults.push_back(library.target + " has no link probe (" + std::string(kProbePrefix) + library.target +
                       "): what linking it brings is seen nowhere; qvr_add_link_probes_everywhere makes one for every "
                       "static library the project has when it is called");
    }
    // Members are checked whether or not the library has a probe, since they come from the
    // archive's own record.
    judge_objects(library.target, library.folder, library.members, "holds");
  }
  for (const BuiltProgram& program : records.programs) {
    // Probes were judged above under the name of their library. Judging them again as programs
    // would report the same links twice.
    if (program.target.starts_with(kProbePrefix)) continue;
    std::set<std::string> items(program.link_items.begin(), program.link_items.end());
    items.insert(program.link_flags.begin(), program.link_flags.end());
    judge(program.target, program.folder, items);
    judge_objects(program.target, program.folder, program.objects, "links");
    judge_search(program.target, program.folder, program.link_path);
  }
  return faults;
}

// Compares file names only, without folders, between what build.ninja puts in each archive and
// what was found in it.
std::vector<std::string> ArchiveFaults(const BuildRecords& records,
                                       const std::map<std::string, std::vector<std::string>>& real_members) {
  std::vector<std::string> faults;
  const auto file_name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  for (const BuiltLibrary& library : records.libraries) {
    const auto found = real_members.find(library.archive);
    // An archive with no listing in real_members is not compared.
    if (found == real_members.end()) continue;
    // Multisets, because members from different folders may share a file name: a/x.o and b/x.o
    // must show up as two x.o, and one of them gone is a difference.
    std::multiset<std::string> expected, real(found->second.begin(), found->second.end());
    for (const std::string& member : library.members) expected.insert(file_name(member));
    if (expected == real) continue;
    std::string extra;
    for (const std::string& name : real) {
      // A name is extra when the archive holds it more often than expected. The space and comma
      // around it make the search match whole names, so x.o is not taken for listed because of
      // ax.o, and a repeated name is written once.
      if (expected.count(name) < real.count(name) && extra.find(" " + name + ",") == std::string::npos) {
        extra += " " + name + ",";
      }
    }
    // The last comma is cut off. If the two differ but nothing is extra, then something must be
    // missing; when both happen, only the extras are named.
    faults.push_back(library.archive + " holds other members than build.ninja puts in it" +
                     (extra.empty() ? std::string(" (some are missing)") : ":" + extra.substr(0, extra.size() - 1)) +
                     ": a command of the build wrote it, and the checks read only what build.ninja says");
  }
  return faults;
}

namespace {

// The words of a shell command, split at spaces outside quotes, with
// backslash escapes undone; "&&" and ";" stand as words of their own.
std::vector<std::string> ShellWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty word from no word: '' sets it and yields an empty string, while a run of spaces
  // yields nothing.
  bool have = false;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        // Inside double quotes a backslash gives way to the character after it. Inside single
        // quotes it is kept like any other.
        word += c == '\\' && quote == '"' && i + 1 < command.size() ? command[++i] : c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      have = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) words.push_back(word);
      word.clear();
      have = false;
    } else {
      word += c;
      have = true;
    }
  }
  if (have) words.push_back(word);
  return words;
}

}  // namespace

// Reports statements of build.ninja that the records could not place, then every command with a
// step outside the short list of permitted ones.
std::vector<std::string> CommandFaults(const BuildRecords& records) {
  std::vector<std::string> faults;
  for (const std::string& statement : records.unknown_statements) {
    faults.push_back("build.ninja makes " + statement +
                     ", a rule the checks do not read: what it makes is seen by none");
  }
  std::set<std::string> programs;
  for (const BuiltProgram& program : records.programs) {
    // Outputs are made absolute so that they can be compared with a step's program, which is
    // resolved from the folder the command is in at that point.
    if (program.kind == "program") programs.insert(AbsolutePath(program.output, records.build_root));
  }
  for (const BuiltCommand& command : records.commands) {
    // Each step between "&&": a change of folder, nothing, a program the
    // build links, or a link to a name beside it.
    std::string refused;
    const std::vector<std::string> words = ShellWords(command.command);
    // Each command starts in the build root, and a cd holds for the steps after it: in "cd tools
    // && ./gen" the program is looked for in tools.
    std::string folder = records.build_root;
    // Stops at the first refused step, so a command yields at most one fault.
    for (size_t start = 0; start < words.size() && refused.empty();) {
      size_t end = start;
      while (end < words.size() && words[end] != "&&") ++end;
      const std::vector<std::string> step(words.begin() + static_cast<long>(start),
                                          words.begin() + static_cast<long>(end));
      // One path component that is no option, so the link and its target both stay in the current
      // folder.
      const auto plain_name = [](const std::string& name) {
        return !name.empty() && name.find('/') == std::string::npos && name[0] != '-' && name != "." && name != "..";
      };
      if (step.size() == 2 && step[0] == "cd") {
        folder = AbsolutePath(step[1], folder);
      } else if (step.size() == 1 && step[0] == ":") {
      } else if (step.size() == 4 && step[0] == "ln" && step[1] == "-sfn" && plain_name(step[2]) &&
                 plain_name(step[3])) {
      } else if (step.empty() || programs.count(AbsolutePath(step[0], folder)) == 0) {
        for (const std::string& word : step) refused += (refused.empty() ? "" : " ") + word;
        // An empty step, as between two "&&" in a row, has no words to quote. Without this text
        // refused would stay empty and the step would count as accepted.
        if (refused.empty()) refused = "(nothing)";
      }
      // Steps over the "&&". After the last step this lies beyond the end of the words, which ends
      // the loop.
      start = end + 1;
    }
    if (refused.empty()) continue;
    faults.push_back("the build's command for " + command.output + " runs `" + refused +
                     "`: a command may only change its folder and run a program the build links, or link a name to "
                     "one beside it; anything else could change what the checks read after them");
  }
  return faults;
}

}  // namespace qvrtest
