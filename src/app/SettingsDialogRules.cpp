/*
 * Converts between what the settings dialogs show and the numbers and paths the program works
 * with. The functions keep no state between calls, so they can run in any order. Index look-ups
 * answer -1 for a value without an entry, and the gain parsers check or limit a number before they
 * narrow it to 16 bits.
 */
#include "app/SettingsDialogRules.h"

#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const std::array<MemoryChoice, 7> MEMORY_CHOICES = {{
    {" 32M", 32},
    {" 64M", 64},
    {"128M", 128},
    {"256M", 256},
    {"512M", 512},
    {"  1G", 1024},
    {"  2G", 2048},
}};

const std::array<FrameCountRow, 6> FRAME_COUNT_ROWS = {{
    {"Sarnex", "100 x 100", 25600},
    {"Holvex01&02(CCD)", "96 x 64", 12288},
    {" ", "192 x 128", 49152},
    {" ", "384 x 256", 196608},
    {"Holvex02(ZQ_CMOS)", "96 x 80", 15360},
    {" ", "192 x 160", 61440},
}};

int MemoryChoiceIndex(int megabytes)
{
    for (std::size_t k = 0; k < MEMORY_CHOICES.size(); ++k)
        if (MEMORY_CHOICES[k].megabytes == megabytes)
            return int(k);
    return -1;
}

std::int64_t MaxFrames(int megabytes, int bytesPerFrame)
{
    if (bytesPerFrame <= 0)
        return 0;
    // The cast comes before the product, which for 2048 MB is 2147483648 and no longer fits a
    // 32-bit int; at 25600 bytes per frame the result is 83886.
    return std::int64_t(megabytes) * 1048576 / bytesPerFrame;
}

int Hx02MemoryIndex(int megabytes)
{
    if (megabytes == 512)
        return 0;
    if (megabytes == 1024)
        return 1;
    return -1;
}

int Hx02MemoryForIndex(int index)
{
    // Any index but 1 gives 512, so the -1 that Hx02MemoryIndex returns for an unlisted size
    // becomes 512 here.
    return index == 1 ? 1024 : 512;
}

std::optional<std::int16_t> ParseMonitorGainTimes10(std::string_view text)
{
    const auto value = text::ParseDoubleC(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Truncated before the range check: 3276.75 gives 32767 and is accepted, 3277 gives 32770 and
    // is refused.
    const double times10 = std::trunc(*value * 10.0);
    if (times10 > 32767.0 || times10 < -32768.0)
        return std::nullopt;
    return std::int16_t(times10);
}

std::string FormatMonitorGain(std::int16_t gainTimes10)
{
    return text::FormatC("%.1f", double(gainTimes10) / 10.0);
}

std::int16_t ParseUnsignedGain(std::string_view text)
{
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    std::int64_t value = 0;
    bool any = false;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        any = true;
        // The cap keeps a long run of digits from overflowing; a value that reaches it is above
        // 32767 anyway. Reading stops at the first non-digit, so "12.7" gives 12.
        value = std::min<std::int64_t>(value * 10 + (text[k] - '0'), 1000000);
    }
    if (!any)
        return 0;
    return std::int16_t(std::min<std::int64_t>(value, 32767));
}

std::vector<std::string> FolderChain(const std::string& folder)
{
    std::vector<std::string> chain;
    std::string path = folder;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (path.empty())
        return chain;
    chain.push_back(path);
    for (;;) {
        const std::size_t cut = path.find_last_of("/\\");
        if (cut == std::string::npos)
            break;
        // The last separator is the leading one: /a still adds the root, while "/" itself is
        // already in the chain.
        if (cut == 0) {
            if (path != "/")
                chain.push_back("/");
            break;
        }
        path = path.substr(0, cut);
        chain.push_back(path);
    }
    return chain;
}

std::filesystem::path InitialFolderFor(const std::string& folder)
{
    if (folder.empty())
        return folders::DataRoot();
    const bool windows =
        folder.size() >= 2 && folder[1] == ':' &&
        ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
    if (windows || folder.find('\\') != std::string::npos)
        return folders::MapWindowsPath(folder);
    return std::filesystem::path(folder);
}

int BrowseForFolderResult(const std::optional<std::string>& chosen, std::string& buffer,
                          std::size_t bufferSize)
{
    if (!chosen)
        return 2;
    if (chosen->size() < bufferSize)
        buffer = *chosen;
    return 1;
}
