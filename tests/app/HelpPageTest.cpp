// The help pages shipped beside the program (English and Japanese) speak of
// the menus as they are: every "Menu > Item" they name is an item of that
// menu; both pages tell the same.
#include "app/CommandTable.h"
#include "platform/Folders.h"
#include "platform/RawFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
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

// The item of the menu (or of its submenus) a word sequence of the page
// starts with; empty when none.
std::string ItemNamed(const MenuNode& menu, const std::string& words)
{
    for (const MenuNode& item : menu.children) {
        const std::string shown = Shown(item.text);
        if (!item.separator && !shown.empty() && words.rfind(shown, 0) == 0 &&
            (words.size() == shown.size() || words[shown.size()] == ' '))
            return shown;
        if (!item.children.empty())
            if (std::string inner = ItemNamed(item, words); !inner.empty())
                return inner;
    }
    return {};
}

const char* const kPages[] = {"Falvora_e.html", "Falvora.html"};

std::string Page(const char* name)
{
    const auto page = RawFile::ReadAllText(folders::SetupFolder() / "help" / name);
    return page ? *page : std::string();
}

// Every "Menu > Item" of the page, checked against the menus.
std::set<std::string> MenuItemsNamed(const std::string& page)
{
    const std::regex reference(R"(([A-Z][A-Za-z]*) &gt; ([A-Z][A-Za-z -]*))");
    std::set<std::string> named;
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
        const std::string menu = (*it)[1], words = (*it)[2];
        SCOPED_TRACE(menu + " > " + words);
        const MenuNode* top = TopMenu(menu);
        EXPECT_NE(top, nullptr);
        const std::string item = top ? ItemNamed(*top, words) : std::string();
        EXPECT_FALSE(item.empty());
        named.insert(menu + " > " + item);
    }
    return named;
}

std::multiset<std::string> Matches(const std::string& page, const char* pattern)
{
    const std::regex re(pattern);
    std::multiset<std::string> out;
    for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) out.insert((*it)[0]);
    return out;
}

}  // namespace

TEST(HelpPage, EveryMenuItemItNamesExists)
{
    for (const char* name : kPages) {
        SCOPED_TRACE(name);
        const std::string page = Page(name);
        ASSERT_FALSE(page.empty()) << "setup/help/" << name << " is not shipped";
        EXPECT_GE(MenuItemsNamed(page).size(), 5u);
    }
}

TEST(HelpPage, TellsHowCanvasFilesAndRecordingsOpen)
{
    const std::string page = Page("Falvora_e.html");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("cannot open"), std::string::npos);
    for (const char* told : {"File List", ".rmg", "command line", "dropping"})
        EXPECT_NE(page.find(told), std::string::npos) << told;
}

TEST(HelpPage, TheJapanesePageTellsWhatTheEnglishOneTells)
{
    const std::string english = Page("Falvora_e.html"), japanese = Page("Falvora.html");
    ASSERT_FALSE(english.empty());
    ASSERT_FALSE(japanese.empty());
    EXPECT_NE(japanese.find("<html lang=\"ja\">"), std::string::npos);
    EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
    // The same sections, menu items, names and files.
    EXPECT_EQ(Matches(japanese, "<h2>").size(), Matches(english, "<h2>").size());
    EXPECT_EQ(Matches(japanese, "<li>").size(), Matches(english, "<li>").size());
    EXPECT_EQ(MenuItemsNamed(japanese), MenuItemsNamed(english));
    EXPECT_EQ(Matches(japanese, "<code>[^<]*</code>"), Matches(english, "<code>[^<]*</code>"));
    for (const char* told : {"File List", "Glimsett", "Pexmora", "\"file saved : \""})
        EXPECT_NE(japanese.find(told), std::string::npos) << told;
    // Japanese text, not the English one.
    EXPECT_NE(japanese.find("キャンバス"), std::string::npos);
    EXPECT_EQ(japanese.find("This page is a short guide"), std::string::npos);
}
