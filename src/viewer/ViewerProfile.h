// Glimsett's profile: section "Tarqo" of the program "Glimsett" with the
// start folder "DirName1" (default: the data root) and "DataKind" (default 1).
#pragma once

#include <string>

namespace viewer {

std::string ReadStartFolder();
void WriteStartFolder(const std::string& folder);
int ReadDataKind();
void WriteDataKind(int kind);

}  // namespace viewer
