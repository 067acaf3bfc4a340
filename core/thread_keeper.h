// Threads that outlive their owner. A task that is deleted while its worker
// still waits for the player must not wait with it (the game thread would
// stop drawing), and must not leave the thread running unwatched: it hands
// the thread over here, and shut-down joins every kept thread before the
// services such a thread uses (the file manager, the settings) go away.
#pragma once

#include <functional>
#include <thread>

namespace qn {

// Asks the kept thread to end; true once it has ended (and may be joined).
// Called again and again until then, from whichever thread keeps or joins.
using ThreadEndRequest = std::function<bool()>;

// Takes the thread over. Threads kept earlier that have ended meanwhile are
// joined here, so the list never grows past the threads still running.
void KeepThreadUntilShutdown(std::thread thread, ThreadEndRequest end_request);

// Asks every kept thread to end until it has, and joins it. Waits as long as
// a thread needs (one waiting for the player in a message box waits for the
// player's answer).
void JoinKeptThreads();

// How many kept threads have not been joined (for tests).
size_t KeptThreadCount();

}  // namespace qn
