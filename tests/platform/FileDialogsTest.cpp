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
        {"/d/a", "*.*", "/d/a.bmp"},
        {"/d/a", "*.gsd", "/d/a.gsd"},
        {"/d/a.GSD", "*.gsd", "/d/a.GSD"},
        {"/d/a.bmp", "*.gsd", "/d/a.bmp.gsd"},
        {"/d/a", "*.bmp;*.dib", "/d/a.bmp"},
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

TEST(FileDialogs, FolderSeveralFilesAndTheEntryChosen)
{
    const std::string filter = "bmp Files(*.bmp)|*.bmp|gsd Files(*.gsd)|*.gsd|All Files(*.*)|*.*||";
    const ScopedFileAnswers answers = ScopedFileAnswers::Chosen({
        Answer{"/t/f", {}, {}},
        Answer{{}, {}, {"/t/a.gsd", "/t/b.gsd"}},
        Answer{"/t/shot", "*.gsd", {}},
        Answer{"/t/shot", "*.*", {}},
        Answer{"/t/seq", "*.log", {}},
    });
    EXPECT_EQ(AskFolderName("Select Folder Name", "/t"), "/t/f");
    EXPECT_EQ(AskOpenFileNames("gsd", SingleExtensionFilter("gsd")),
              (std::vector<std::string>{"/t/a.gsd", "/t/b.gsd"}));
    // A save answers the entry chosen, and a name without extension takes that
    // entry's own extension, or the default one under "*.*".
    const auto gsd = AskSaveFile("bmp", "MonitorImage", filter, 1);
    ASSERT_TRUE(gsd);
    EXPECT_EQ(gsd->path, "/t/shot.gsd");
    EXPECT_EQ(FilterIndex(filter, gsd->pattern), 1);
    EXPECT_EQ(AskSaveFile("bmp", "MonitorImage", filter, 2)->path, "/t/shot.bmp");
    // An open dialog answers the path as chosen.
    const auto log = AskOpenFile("sqn", "sequence Files(*.sqn)|*.sqn|Log Files(*.log)|*.log||", {}, 1, "Load");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->path, "/t/seq");
    EXPECT_EQ(log->pattern, "*.log");
    // Nothing left: Cancel.
    EXPECT_FALSE(AskFolderName({}, "/t"));
    EXPECT_TRUE(AskOpenFileNames("gsd", SingleExtensionFilter("gsd")).empty());

    const auto& r = answers.Requests();
    ASSERT_EQ(r.size(), 7u);
    EXPECT_TRUE(r[0].folder);
    EXPECT_EQ(r[0].title, "Select Folder Name");
    EXPECT_EQ(r[0].initialName, "/t");
    EXPECT_TRUE(r[1].multiple);
    EXPECT_FALSE(r[1].save);
    EXPECT_EQ(r[2].selectedFilter, 1);
    EXPECT_EQ(r[2].defaultExtension, "bmp");
    EXPECT_EQ(r[4].title, "Load");
    EXPECT_EQ(r[4].selectedFilter, 1);
}

TEST(FileDialogs, PathAnswersTakeTheEntryTheDialogOpensWith)
{
    const std::string filter = "bmp Files(*.bmp)|*.bmp|gsd Files(*.gsd)|*.gsd||";
    {
        ScopedFileAnswers first({std::string("/t/a")});
        EXPECT_EQ(AskSaveFile("bmp", {}, filter, 1)->path, "/t/a.bmp");
    }
    ScopedFileAnswers selected({std::string("/t/a")}, true);
    EXPECT_EQ(AskSaveFile("bmp", {}, filter, 1)->path, "/t/a.gsd");
}
