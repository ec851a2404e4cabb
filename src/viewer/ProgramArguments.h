// The start folder that Glimsett and Pexmora take from their arguments.
//
// Falvora starts both with the argument list "-ana", "-", folder; that form
// gives the folder as it is. Any other argument list is joined with blanks
// and read by the programs' text rule (below).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace viewer {

// Glimsett: the joined text, trimmed; when it holds "-ana" (case-sensitive):
// the text after the first "-ana", then the text after the first "-" in that
// (all of it when there is none), with every double quote at its start and
// end removed. nullopt without "-ana" (the stored folder stays).
std::optional<std::string> GlimsettFolderArgument(const std::vector<std::string>& args);

// Pexmora: empty arguments give nullopt (the caller uses the data root);
// else the text after the first "-ana" (from the fourth character when there
// is none), then after the first "-" in that (all of it when none), trimmed
// of blanks and then of double quotes at both ends.
std::optional<std::string> PexmoraFolderArgument(const std::vector<std::string>& args);

// "" when `folder` is an existing folder, else the message that says it is
// not: " Folder Not Found : " + folder. A start on such a folder shows the
// data root instead and stores nothing.
std::string MissingFolderMessage(const std::string& folder);

// The folder a start shows and the message it gives (empty: none).
struct StartFolder {
    std::string folder;
    std::string message;
};
// Pexmora: the argument's folder; the data root without an argument, or,
// with the message, when the argument is not an existing folder.
StartFolder PexmoraStartFolder(const std::optional<std::string>& argument);

}  // namespace viewer
