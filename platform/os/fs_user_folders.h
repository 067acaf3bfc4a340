// The shell's special folders on a Linux desktop.
//
// Each maps onto the folder a Linux program is expected to use: the XDG base
// directories ($XDG_DATA_HOME, $XDG_DATA_DIRS) and the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs, overridden by XDG_*_DIR in the environment),
// with the usual defaults below $HOME when nothing is configured.
#pragma once

#include <string>

namespace pf {

enum class SpecialFolder : int {
  kDesktop,
  kCommonDesktop,   // there is one desktop per user: the user's own
  kStartMenu,       // $XDG_DATA_HOME/applications, where menu entries live
  kPrograms,        // the same
  kCommonPrograms,  // applications/ of the first $XDG_DATA_DIRS folder
  kDocuments,
  kTemp,           // $TMPDIR or /tmp
  kSystem,         // a fixed folder (/etc): the system has no Windows folder
  kCommonAppData,  // $XDG_DATA_HOME: no folder is writable for every user
  kAppData,        // $XDG_DATA_HOME
  kProgramFiles,   // /opt
  kPictures,
};

// The folder's UTF-8 Linux path without a trailing '/'; false when the home
// folder cannot be found. The folder may not exist yet.
bool GetSpecialFolderPath(SpecialFolder which, std::string& out);

// $HOME, or the password database's home folder when HOME is unset.
bool GetHomeFolder(std::string& out);

}  // namespace pf
