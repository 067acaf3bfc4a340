/*
 * Forwards MovieDecoder::Open to a function found by name in a shared module. Open gets that
 * function from ProgramModule, which on its first call runs LoadMovieDecoderModule over the
 * program's module folders. When the load failed, Open answers null with the stored reason.
 */
#include "platform/movie/movie_decoder_module.h"

#include <cstdio>
#include <mutex>

#include "platform/movie/movie_decoder.h"
#include "platform/os/console_note.h"
#include "platform/os/program_module.h"

namespace pf {
namespace {

// The first load's outcome serves every later movie: a missing module stays
// missing for the life of the process, and the reason is printed once.
struct LoadedModule {
  MovieDecoderEntry entry = nullptr;
  std::string error;
};

const LoadedModule& ProgramModule() {
  static LoadedModule loaded;
  static std::once_flag once;
  // Threads opening their first movies together wait here until the load is done. Nothing writes
  // `loaded` afterwards, so it is read without a lock.
  std::call_once(once, [] {
    loaded.entry = by_path::LoadMovieDecoderModule(MovieDecoderModuleFolders(), &loaded.error);
    if (!loaded.entry) pf::ConsoleNote("movies cannot be played: %s", loaded.error.c_str());
  });
  return loaded;
}

}  // namespace

const char* MovieDecoderModuleFileName() { return QVR_MOVIE_DECODER_MODULE_FILE; }

std::vector<std::string> MovieDecoderModuleFolders() {
  return ProgramModuleFolders(QVR_BUILD_TREE_DIR, QVR_MOVIE_DECODER_MODULE_BUILD_DIR);
}

MovieDecoderEntry by_path::LoadMovieDecoderModule(const std::vector<std::string>& folders, std::string* error) {
  std::vector<void*> entries;
  if (!by_path::LoadProgramModule(folders, MovieDecoderModuleFileName(), "the movie decoder", {kMovieDecoderEntryName},
                                  &entries, error))
    return nullptr;
  return reinterpret_cast<MovieDecoderEntry>(entries[0]);
}

std::unique_ptr<MovieDecoder> MovieDecoder::Open(MovieSource* source, MovieContainer container, bool want_audio,
                                                 std::string* error) {
  const LoadedModule& module = ProgramModule();
  if (!module.entry) {
    if (error) *error = module.error;
    return nullptr;
  }
  // The entry hands back a bare pointer, which the unique_ptr owns from here on; a null one gives
  // the caller an empty unique_ptr.
  return std::unique_ptr<MovieDecoder>(module.entry(source, container, want_audio, error));
}

}  // namespace pf
