// The movie natives (265-270, 417) of the script task's table: a script
// opens a movie from the "movie" category, plays it, polls for its end and
// ends it, with input and the screen handed to the movie in between.
#pragma once

namespace qn {

// Puts the natives into the script task's table; app start-up calls it
// before the first script runs.
void RegisterMovieNatives();

}  // namespace qn
