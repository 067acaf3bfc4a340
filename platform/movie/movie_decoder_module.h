// The shared module that holds the movie decoder and the decoding library
// it links. The program maps it when the first movie opens, so a game that
// plays no movie never pays for the library at start-up.
//
// The module is looked for beside the running program (where it is
// installed), and, for a program run from inside the build tree, in the
// folder the build put it in. An installed program never loads a module from
// a build tree.
#pragma once

#include <string>
#include <vector>

#include "platform/movie/movie_types.h"

namespace pf {

class MovieDecoder;

// The module's one entry point, found by name: opens a decoder as
// MovieDecoder::Open does. The module and the program come from one build.
using MovieDecoderEntry = MovieDecoder* (*)(MovieSource* source, MovieContainer container, bool want_audio,
                                            std::string* error);
inline constexpr char kMovieDecoderEntryName[] = "qvr_movie_decoder_open";

// The module's file name.
const char* MovieDecoderModuleFileName();

// The folders the module is looked for in, in order.
std::vector<std::string> MovieDecoderModuleFolders();

// Loads the module from the first of `folders` that holds it and finds its
// entry; null, with a reason that names the module and the folders looked
// in, when none holds it or it does not load. A loaded module stays mapped.
namespace by_path {
MovieDecoderEntry LoadMovieDecoderModule(const std::vector<std::string>& folders, std::string* error);
}  // namespace by_path

}  // namespace pf
