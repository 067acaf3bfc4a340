#include "platform/movie/movie_decoder_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "platform/movie/movie_decoder.h"
#include "platform/os/fs_info.h"

namespace pf {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first load's outcome serves every later movie: a missing module stays
// missing for the life of the process, and the reason is printed once.
struct LoadedModule {
  MovieDecoderEntry entry = nullptr;
  std::string error;
};

const LoadedModule& ProgramModule() {
  static LoadedModule loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    loaded.entry = LoadMovieDecoderModule(MovieDecoderModuleFolders(), &loaded.error);
    if (!loaded.entry) std::fprintf(stderr, "qvr: movies cannot be played: %s\n", loaded.error.c_str());
  });
  return loaded;
}

}  // namespace

const char* MovieDecoderModuleFileName() { return QVR_MOVIE_DECODER_MODULE_FILE; }

std::vector<std::string> MovieDecoderModuleFolders() {
  std::vector<std::string> folders;
  const std::string program = GetProgramPath();
  if (program.empty()) return folders;
  folders.push_back(FolderOf(program));
  const std::string build_tree = std::string(QVR_BUILD_TREE_DIR) + "/";
  if (program.compare(0, build_tree.size(), build_tree) == 0) folders.push_back(QVR_MOVIE_DECODER_MODULE_BUILD_DIR);
  return folders;
}

MovieDecoderEntry LoadMovieDecoderModule(const std::vector<std::string>& folders, std::string* error) {
  const std::string file = MovieDecoderModuleFileName();
  std::string looked_in;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    if (!IsRegularFile(path)) {
      looked_in += (looked_in.empty() ? "" : ", ") + folder;
      continue;
    }
    // Bound now, so a module that does not fit this program fails here and
    // not in the middle of a movie.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      if (error) *error = "the movie decoder " + path + " does not load: " + (why ? why : "unknown reason");
      return nullptr;
    }
    auto entry = reinterpret_cast<MovieDecoderEntry>(dlsym(module, kMovieDecoderEntryName));
    if (!entry) {
      dlclose(module);
      if (error) *error = "the movie decoder " + path + " has no entry " + kMovieDecoderEntryName;
      return nullptr;
    }
    return entry;
  }
  if (error)
    *error =
        "the movie decoder " + file + " is missing (looked in: " + (looked_in.empty() ? "no folder" : looked_in) + ")";
  return nullptr;
}

std::unique_ptr<MovieDecoder> MovieDecoder::Open(MovieSource* source, MovieContainer container, bool want_audio,
                                                 std::string* error) {
  const LoadedModule& module = ProgramModule();
  if (!module.entry) {
    if (error) *error = module.error;
    return nullptr;
  }
  return std::unique_ptr<MovieDecoder>(module.entry(source, container, want_audio, error));
}

}  // namespace pf
