/*
 * Tells a movie's container from the ending of its file name alone, without opening the file, by
 * looking it up in a small fixed table.
 */
#include <array>
#include <utility>

#include "platform/movie/movie_types.h"
#include "platform/os/ascii_case.h"
#include "platform/os/game_name_parts.h"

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
  // The ending of the name's last part: a dot inside a folder name is none.
  const std::string_view extension = GameNameEnding(file_name);
  if (extension.empty()) return std::nullopt;
  // Letter case does not matter: "DAT" finds "dat" and gives kVideoCd, while "mp4" equals no entry
  // and ends in nullopt.
  for (const auto& [name, container] : kByExtension) {
    if (EqualIgnoringAsciiCase(extension, name)) return container;
  }
  return std::nullopt;
}

}  // namespace pf
