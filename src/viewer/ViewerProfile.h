// Glimsett's profile: section "Tarqo" of the program "Glimsett" with the
// start folder "DirName1" (default: the data root) and "DataKind" (default 1).
#pragma once

#include <string>

namespace viewer {

std::string ReadStartFolder();
void WriteStartFolder(const std::string& folder);
// The start folder a start's folder argument gives: stored when it is an
// existing folder; otherwise the data root is stored and the message saying
// that the folder does not exist is returned ("" when all is well).
std::string TakeStartFolderArgument(const std::string& folder);
int ReadDataKind();
void WriteDataKind(int kind);

}  // namespace viewer
