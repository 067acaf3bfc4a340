// Console lines for the game's files that cannot be used: a player (or the
// game's author) who sees a black screen or hears nothing can read which
// file is missing or damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qn {

// Says once per kind and name that a file of the game cannot be used:
// `qvr: picture "bg" cannot be used: not found in the game's files`.
// Scripts often ask again for what failed (every frame, sometimes), so each
// file is named once; past a fixed number of names one more line says that
// further ones are not listed.
void ReportUnusableGameFile(const char* kind, const char* name, std::string_view reason);

// The reason for a file that could not be read whole: missing from every
// archive and folder (saying which archive is damaged or missing when one
// kept it away), or there but unreadable or too large.
std::string UnreadableFileReason(const char* name);

// Why a file that the file manager did not find is missing, when an archive
// tells (UTF-8): `the archive "sound.int" is damaged: ...`. Empty when no
// archive explains it.
std::string ArchiveFaultReason(const char* name);

// Says that an archive of startup.xml's categories could not be mounted,
// and whether it is missing or there but not an archive qvr reads (looked
// for as the mount looks: in the game folder, then in `alternate_folder`).
// A name the mount refused (it leads out of the game folder) was told there
// and is not told again.
void ReportUnmountedArchive(const char* name, const char* alternate_folder, int32_t category, bool required);

}  // namespace qn
