/*
 * Builds a path from the stored folder, the requested name and the stored extension, and hands out
 * the loaded file from a map that owns it.
 */
#include "model3d/shader_library.h"

#include <cstdio>

#include "core/file_manager.h"

qn3D_ShaderLibrary::qn3D_ShaderLibrary(const char* folder, const char* extension) {
  std::snprintf(folder_, sizeof folder_, "%s", folder ? folder : "");
  std::snprintf(extension_, sizeof extension_, "%s", extension ? extension : "");
}

qn3D_ShaderFile* qn3D_ShaderLibrary::Find(const char* name) {
  if (!name) return nullptr;
  if (auto it = files_.find(name); it != files_.end()) return it->second.get();
  char path[260 + 32 + 64];
  const int n = std::snprintf(path, sizeof path, "%s/%s.%s", folder_, name, extension_);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;  // a name that long names no file
  if (!ResourceFileExists(path)) return nullptr;
  auto file = std::make_unique<qn3D_ShaderFile>();
  if (!file->Load(path)) return nullptr;
  // Taken before the move empties the unique_ptr. The file itself stays at its address when the
  // map grows, so pointers handed out earlier remain valid.
  qn3D_ShaderFile* kept = file.get();
  files_.emplace(name, std::move(file));
  return kept;
}
