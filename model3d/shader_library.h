// qn3D_ShaderLibrary: a scene's shader definition files, loaded by name on
// first use from "folder/name.extension" and kept for the scene's life.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "model3d/shader_file.h"

class qn3D_ShaderLibrary {
 public:
  // The folder and extension of the files' resource category.
  qn3D_ShaderLibrary(const char* folder, const char* extension);

  // The file of that name: loaded earlier, or loaded now when it exists and
  // reads as a shader definition file. Null otherwise, with nothing kept, so
  // a file that appears later is found by the next call.
  qn3D_ShaderFile* Find(const char* name);

 private:
  char folder_[260] = {};
  char extension_[32] = {};
  std::map<std::string, std::unique_ptr<qn3D_ShaderFile>> files_;
};
