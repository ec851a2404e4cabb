// The help page shipped beside the program speaks of the menus as they are:
// every "Menu > Item" it names is an item of that menu.
#include "app/CommandTable.h"
#include "platform/Folders.h"
#include "platform/RawFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// A menu text as the user reads it: without "&", the shortcut after a tab,
// a trailing "..." or "(Next Start...)" note.
std::string Shown(const std::string& text)
{
    std::string s;
    for (char c : text.substr(0, text.find('\t')))
        if (c != '&')
            s.push_back(c);
    for (const char* cut : {" (", "(", "..."})
        if (const auto at = s.find(cut); at != std::string::npos)
            s.erase(at);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

const MenuNode* TopMenu(const std::string& name)
{
    for (const MenuNode& m : MainMenu())
        if (Shown(m.text) == name)
            return &m;
    return nullptr;
}

// True when a word sequence of the page starts with an item of the menu.
bool NamesAnItem(const MenuNode& menu, const std::string& words)
{
    for (const MenuNode& item : menu.children) {
        const std::string shown = Shown(item.text);
        if (!item.separator && !shown.empty() && words.rfind(shown, 0) == 0 &&
            (words.size() == shown.size() || words[shown.size()] == ' '))
            return true;
        if (!item.children.empty() && NamesAnItem(item, words))
            return true;
    }
    return false;
}

}  // namespace

TEST(HelpPage, EveryMenuItemItNamesExists)
{
    const auto page = RawFile::ReadAllText(folders::SetupFolder() / "help" / "index.html");
    ASSERT_TRUE(page) << "setup/help/index.html is not shipped";
    const std::regex reference(R"(([A-Z][A-Za-z]*) &gt; ([A-Z][A-Za-z -]*))");
    int seen = 0;
    for (std::sregex_iterator it(page->begin(), page->end(), reference), end; it != end; ++it) {
        const std::string menu = (*it)[1], words = (*it)[2];
        SCOPED_TRACE(menu + " > " + words);
        const MenuNode* top = TopMenu(menu);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(NamesAnItem(*top, words));
        ++seen;
    }
    EXPECT_GE(seen, 5);
}

TEST(HelpPage, TellsHowCanvasFilesAndRecordingsOpen)
{
    const auto page = RawFile::ReadAllText(folders::SetupFolder() / "help" / "index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->find("cannot open"), std::string::npos);
    for (const char* told : {"File List", ".rmg", "command line", "dropping"})
        EXPECT_NE(page->find(told), std::string::npos) << told;
}
