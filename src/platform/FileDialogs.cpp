#include "platform/FileDialogs.h"

#include <algorithm>
#include <cctype>

namespace filedialog {
namespace {

Handler& Installed()
{
    static Handler handler;
    return handler;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The extension of the file name part ("" when it has none).
std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

}  // namespace

std::vector<FilterEntry> ParseFilter(const std::string& filter)
{
    std::vector<FilterEntry> out;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar1 = filter.find('|', at);
        if (bar1 == std::string::npos || bar1 == at)
            break;
        const std::size_t bar2 = filter.find('|', bar1 + 1);
        const std::size_t end = bar2 == std::string::npos ? filter.size() : bar2;
        out.push_back({filter.substr(at, bar1 - at), filter.substr(bar1 + 1, end - bar1 - 1)});
        at = end + 1;
    }
    return out;
}

std::string ApplyDefaultExtension(const std::string& chosen, const std::string& pattern,
                                  const std::string& defaultExtension)
{
    if (chosen.empty() || pattern == "*.*" || pattern == "*" || defaultExtension.empty())
        return chosen;
    const std::string wanted = pattern.rfind("*.", 0) == 0 ? pattern.substr(2) : defaultExtension;
    if (!ExtensionOf(chosen).empty() && Lower(ExtensionOf(chosen)) == Lower(wanted))
        return chosen;
    return chosen + "." + defaultExtension;
}

Handler SetHandler(Handler handler)
{
    Handler old = std::move(Installed());
    Installed() = std::move(handler);
    return old;
}

std::optional<std::string> AskSaveFileName(const std::string& defaultExtension,
                                           const std::string& initialName, const std::string& filter)
{
    if (!Installed())
        return std::nullopt;
    const FileRequest request{true, defaultExtension, initialName, filter};
    const std::optional<Answer> a = Installed()(request);
    if (!a || a->path.empty())
        return std::nullopt;
    return ApplyDefaultExtension(a->path, a->pattern, defaultExtension);
}

std::optional<std::string> AskOpenFileName(const std::string& defaultExtension, const std::string& filter,
                                           const std::string& initialName)
{
    if (!Installed())
        return std::nullopt;
    const std::optional<Answer> a =
        Installed()(FileRequest{false, defaultExtension, initialName, filter});
    if (!a || a->path.empty())
        return std::nullopt;
    return a->path;
}

std::optional<Answer> AskSaveFileAnswer(const std::string& initialName, const std::string& filter,
                                        int selectedFilter)
{
    if (!Installed())
        return std::nullopt;
    std::optional<Answer> a =
        Installed()(FileRequest{true, {}, initialName, filter, selectedFilter});
    if (!a || a->path.empty())
        return std::nullopt;
    std::string ext = a->pattern;
    if (ext.rfind("*.", 0) == 0)
        ext = ext.substr(2);
    if (!ext.empty() && ext != "*")
        a->path = ApplyDefaultExtension(a->path, a->pattern, ext);
    return a;
}

int FilterIndex(const std::string& filter, const std::string& pattern)
{
    const std::vector<FilterEntry> entries = ParseFilter(filter);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pattern == pattern)
            return int(i);
    return -1;
}

std::string SingleExtensionFilter(const std::string& ext)
{
    return ext + " Files(*." + ext + ")|*." + ext + "|All Files(*.*)|*.*||";
}

ScopedFileAnswers::ScopedFileAnswers(std::vector<std::optional<std::string>> answers)
    : m_answers(std::move(answers))
{
    std::reverse(m_answers.begin(), m_answers.end());
    m_old = SetHandler([this](const FileRequest& r) -> std::optional<Answer> {
        m_requests.push_back(r);
        if (m_answers.empty())
            return std::nullopt;
        std::optional<std::string> next = m_answers.back();
        m_answers.pop_back();
        if (!next)
            return std::nullopt;
        const auto entries = ParseFilter(r.filter);
        return Answer{*next, entries.empty() ? std::string("*.*") : entries.front().pattern};
    });
}

ScopedFileAnswers::~ScopedFileAnswers() { SetHandler(std::move(m_old)); }

}  // namespace filedialog
