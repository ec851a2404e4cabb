/*
 * Rewrites tagged reader messages into the viewer's wording and passes them on while a scope
 * object lives. The constructor installs the object as presenter and keeps the one it displaces;
 * Present converts the text through the table lookup and hands it, with buttons, default answer
 * and icon unchanged, to that earlier presenter. The destructor puts the earlier one back, so
 * nested objects must end in the reverse order of their creation.
 */
#include "viewer/ReaderMessages.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace viewer {

namespace {

// The viewer's texts by the number of the reader's message; "@" stands for
// the file's path.
struct PlainText {
    int number;
    const char* text;
};

// Searched from the top, and the first row with the number wins, so a number belongs in one row
// only. A number without a row still reaches the user, with the reader's own words and no tag.
constexpr PlainText kPlainTexts[] = {
    // Unified Form
    {210, " File Not Found"},
    {213, " File Not Found"},
    {211, "Memory Error!"},
    {212, "Memory Error!"},
    {333, "Memory Error!"},
    // Sarnex: the header, then its image and data files
    {215, " File Not Found"},
    {239, "File Not Found"},
    {241, "File Not Found"},
    {243, "File Not Found"},
    {245, "File Not Found"},
    {247, "File Not Found"},
    {255, "File Not Found"},
    {240, "File Read Error "},
    {242, "File Read Error "},
    {244, "File Read Error "},
    {246, "File Read Error "},
    {248, "File Read Error "},
    {250, "File Read Error "},
    {251, "File Read Error "},
    {252, "File Read Error "},
    {256, "File Read Error "},
    {257, "File Read Error "},
    {258, "File Read Error "},
    {313, "Memory Error!"},
    // Holvex01, RizoVav02
    {216, " File Not Found"},
    {220, " File Not Found"},
    {217, "File header cann not read"},
    {221, "File header cann not read"},
    {311, "Memory Error!"},
    {312, "Memory Error!"},
    // Ziziruze
    {224, " File Not Found"},
    {228, " File Not Found"},
    {232, " File Not Found"},
    {225, "File header cann not read"},
    {226, "File header cann not read"},
    {229, "File header cann not read"},
    {230, "File header cann not read"},
    {233, "File header cann not read"},
    {234, "File header cann not read"},
    {227, " Memory Error "},
    {235, " Memory Error "},
    {231, " Data Read Error "},
    {236, " Data Read Error "},
    {237, " Data Read Error "},
    {238, " Data Read Error "},
    // TIFF
    {340, " File Not Found : @"},
    {341, "File header cann not read"},
    {342, "File Format Error"},
    {343, "Sorry! this TIFF format style can not support\n( 16-bits grayscale color only)"},
    {346, " Memory Error "},
    {347, " TIFF Format Error4( not stripOffset tag)"},
    {348, " TIFF Format Error4( not stripOffset tag)"},
    {349, "Sorry! this TIFF format style can not support(long)"},
    {350, "Sorry! this TIFF format style can not support(long)"},
    // The frame store and the wave objects
    {280, "Memory Error!"},
    {281, "Memory Error!"},
    {282, "Memory Error!"},
    {283, "Memory Error!"},
    {284, "Memory Error!"},
    {390, "Memory Error for wave display"},
};

}  // namespace

std::string PlainReaderMessage(const std::string& text, const std::string& path)
{
    // "Error[XX NNNN]" followed by blanks and at most one colon.
    if (text.rfind("Error[", 0) != 0)
        return text;
    const std::size_t close = text.find(']');
    if (close == std::string::npos)
        return text;
    // Six is the length of "Error[". For "Error[RM 0340]: ..." the bracket closes at 13, the tag
    // is "RM 0340" and atoi reads 340, the leading zero having no effect.
    const std::string tag = text.substr(6, close - 6);
    const std::size_t blank = tag.find(' ');
    // -1 matches no row, so a tag without a blank falls through to the stripping below.
    const int number = blank == std::string::npos ? -1 : std::atoi(tag.c_str() + blank + 1);
    // The table holds for RM tags only, in either case of the letters; any other module's message
    // just loses its tag.
    if (tag.size() > 1 && (tag[0] == 'R' || tag[0] == 'r') && (tag[1] == 'M' || tag[1] == 'm')) {
        for (const PlainText& p : kPlainTexts) {
            if (p.number != number)
                continue;
            std::string out = p.text;
            if (const std::size_t at = out.find('@'); at != std::string::npos)
                out.replace(at, 1, path);
            return out;
        }
    }
    std::size_t rest = close + 1;
    while (rest < text.size() && text[rest] == ' ')
        ++rest;
    // One colon at most is dropped, so "Error[XX 1] :: a" keeps the second and gives ": a".
    if (rest < text.size() && text[rest] == ':')
        ++rest;
    while (rest < text.size() && text[rest] == ' ')
        ++rest;
    return text.substr(rest);
}

ScopedPlainReaderMessages::ScopedPlainReaderMessages(std::string path) : m_path(std::move(path))
{
    m_previous = msg::SetPresenter(this);
}

ScopedPlainReaderMessages::~ScopedPlainReaderMessages() { msg::SetPresenter(m_previous); }

msg::Answer ScopedPlainReaderMessages::Present(const std::string& text, msg::Buttons buttons,
                                               msg::Answer defaultAnswer, msg::Icon icon)
{
    const std::string plain = PlainReaderMessage(text, m_path);
    if (m_previous)
        return m_previous->Present(plain, buttons, defaultAnswer, icon);
    // With no earlier presenter there is nobody to ask, so the caller's default answer is
    // returned.
    std::fprintf(stderr, "%s\n", plain.c_str());
    return defaultAnswer;
}

}  // namespace viewer
