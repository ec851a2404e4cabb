#include "viewer/ProgramArguments.h"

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

std::string Trim(const std::string& s, const char* chars)
{
    const auto b = s.find_first_not_of(chars);
    if (b == std::string::npos)
        return std::string();
    const auto e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

constexpr const char* kBlanks = " \t\r\n";

}  // namespace

std::optional<std::string> GlimsettFolderArgument(const std::vector<std::string>& args)
{
    if (IsFalvoraForm(args))
        return args[2];
    const std::string text = Trim(Joined(args), kBlanks);
    const auto ana = text.find("-ana");
    if (ana == std::string::npos)
        return std::nullopt;
    std::string rest = text.substr(ana + 4);
    const auto dash = rest.find('-');
    if (dash != std::string::npos)
        rest = rest.substr(dash + 1);
    return Trim(rest, "\"");
}

std::optional<std::string> PexmoraFolderArgument(const std::vector<std::string>& args)
{
    if (IsFalvoraForm(args))
        return args[2];
    const std::string text = Trim(Joined(args), kBlanks);
    if (text.empty())
        return std::nullopt;
    const auto ana = text.find("-ana");
    const std::size_t from = ana == std::string::npos ? 3 : ana + 4;
    std::string rest = from < text.size() ? text.substr(from) : std::string();
    const auto dash = rest.find('-');
    if (dash != std::string::npos)
        rest = rest.substr(dash + 1);
    return Trim(Trim(rest, kBlanks), "\"");
}

}  // namespace viewer
