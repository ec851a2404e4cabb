// Names taken from data (a received recording, a setup file) used as one
// component of a path.
#pragma once

#include <string>
#include <string_view>

namespace folders {

// The name made fit to be one component of a path: separators and control
// characters become '_', and a name of dots only (".", "..") or an empty one
// is spelt with '_' instead, so that a file named by it always stays inside
// the folder it is put in.
std::string SafeFileName(std::string_view name);

}  // namespace folders
