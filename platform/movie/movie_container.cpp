#include <array>
#include <utility>

#include "platform/movie/movie_types.h"
#include "platform/os/ascii_case.h"

namespace pf {

std::optional<MovieContainer> MovieContainerForName(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, MovieContainer>, 7> kByExtension = {{
      {"mpg", MovieContainer::kMpegProgram},
      {"mpa", MovieContainer::kMpegAudio},
      {"mpv", MovieContainer::kMpegVideo},
      {"dat", MovieContainer::kVideoCd},
      {"avi", MovieContainer::kAvi},
      {"mov", MovieContainer::kQuickTime},
      {"wav", MovieContainer::kWave},
  }};
  const size_t dot = file_name.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = file_name.substr(dot + 1);
  // A dot inside a folder name is no extension.
  if (extension.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  for (const auto& [name, container] : kByExtension) {
    if (EqualIgnoringAsciiCase(extension, name)) return container;
  }
  return std::nullopt;
}

}  // namespace pf
