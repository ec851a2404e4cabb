#include "platform/FileDialogs.h"

#include <gtest/gtest.h>

using namespace filedialog;

TEST(FileDialogs, FilterAndExtensionRule)
{
    const auto entries = ParseFilter("avi Files(*.avi)|*.avi|All Files(*.*)|*.*||");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "avi Files(*.avi)");
    EXPECT_EQ(entries[0].pattern, "*.avi");
    EXPECT_EQ(entries[1].pattern, "*.*");
    EXPECT_EQ(SingleExtensionFilter("csv"), "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");

    struct Case {
        const char* chosen;
        const char* pattern;
        const char* result;
    } cases[] = {
        {"/d/a.png", "*.bmp", "/d/a.png.bmp"},
        {"/d/a.BMP", "*.bmp", "/d/a.BMP"},
        {"/d/a", "*.bmp", "/d/a.bmp"},
        {"/d.x/a", "*.bmp", "/d.x/a.bmp"},
        {"/d/a.png", "*.*", "/d/a.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDefaultExtension(c.chosen, c.pattern, "bmp"), c.result) << c.chosen;
}

TEST(FileDialogs, AnswersAndCancel)
{
    EXPECT_FALSE(AskSaveFileName("csv", "x", SingleExtensionFilter("csv")));  // no handler: Cancel
    ScopedFileAnswers answers({std::string("/t/w"), std::nullopt});
    EXPECT_EQ(AskSaveFileName("csv", "/t/rec-wave.csv", SingleExtensionFilter("csv")), "/t/w.csv");
    EXPECT_FALSE(AskOpenFileName("csv", SingleExtensionFilter("csv")));
    ASSERT_EQ(answers.Requests().size(), 2u);
    EXPECT_EQ(answers.Requests()[0].initialName, "/t/rec-wave.csv");
    EXPECT_FALSE(answers.Requests()[1].save);
}
