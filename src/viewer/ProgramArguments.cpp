/*
 * Turns a program's argument list into an optional start folder and, for Pexmora, into the folder
 * to show plus a message. Both parsers test the three-argument form first and search the joined
 * text only when it does not match. They only cut text; whether the folder exists is checked
 * later, in PexmoraStartFolder through MissingFolderMessage.
 */
#include "viewer/ProgramArguments.h"

#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <filesystem>
#include <system_error>

namespace viewer {

namespace {

bool IsFalvoraForm(const std::vector<std::string>& args)
{
    return args.size() == 3 && args[0] == "-ana" && args[1] == "-";
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            s += ' ';
        s += args[i];
    }
    return s;
}


constexpr const char* kBlanks = " \t\r\n";

}  // namespace

std::optional<std::string> GlimsettFolderArgument(const std::vector<std::string>& args)
{
    // Tested before joining, so that a folder with hyphens, blanks or quotes in its name is not
    // cut.
    if (IsFalvoraForm(args))
        return args[2];
    const std::string joined(text::Trim(Joined(args), kBlanks));
    const auto ana = joined.find("-ana");
    if (ana == std::string::npos)
        return std::nullopt;
    std::string rest = joined.substr(ana + 4);
    const auto dash = rest.find('-');
    if (dash != std::string::npos)
        rest = rest.substr(dash + 1);
    return std::string(text::Trim(rest, "\""));
}

std::optional<std::string> PexmoraFolderArgument(const std::vector<std::string>& args)
{
    if (IsFalvoraForm(args))
        return args[2];
    const std::string joined(text::Trim(Joined(args), kBlanks));
    if (joined.empty())
        return std::nullopt;
    const auto ana = joined.find("-ana");
    // Without -ana, three characters are skipped: "-a -/d" leaves "-/d", and the dash step below
    // makes it "/d".
    const std::size_t from = ana == std::string::npos ? 3 : ana + 4;
    std::string rest = from < joined.size() ? joined.substr(from) : std::string();
    const auto dash = rest.find('-');
    if (dash != std::string::npos)
        rest = rest.substr(dash + 1);
    return std::string(text::Trim(text::Trim(rest, kBlanks), "\""));
}

std::string MissingFolderMessage(const std::string& folder)
{
    std::error_code ec;
    // The error code overload reports a failed lookup as false instead of throwing, so that case
    // ends in the message too.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        return {};
    return " Folder Not Found : " + folder;
}

StartFolder PexmoraStartFolder(const std::optional<std::string>& argument)
{
    StartFolder start;
    if (argument)
        start.message = MissingFolderMessage(*argument);
    start.folder = argument && start.message.empty() ? *argument : folders::DataRoot().string();
    return start;
}

}  // namespace viewer
