#include "platform/FileDialogs.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace filedialog;
namespace fs = std::filesystem;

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
        // A typed extension stays, whatever entry is chosen.
        {"/d/a.png", "*.bmp", "/d/a.png"},
        {"/d/a.csv", "*.bmp", "/d/a.csv"},
        {"/d/a.BMP", "*.bmp", "/d/a.BMP"},
        {"/d/a", "*.bmp", "/d/a.bmp"},
        {"/d.x/a", "*.bmp", "/d.x/a.bmp"},
        {"/d/a.png", "*.*", "/d/a.png"},
        {"/d/a", "*.*", "/d/a.bmp"},
        {"/d/a", "*.gsd", "/d/a.gsd"},
        {"/d/a.GSD", "*.gsd", "/d/a.GSD"},
        {"/d/a.bmp", "*.gsd", "/d/a.bmp"},
        {"/d.x/a", "*.*", "/d.x/a.bmp"},
        {"/d/a", "*.bmp;*.dib", "/d/a.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDefaultExtension(c.chosen, c.pattern, "bmp"), c.result) << c.chosen;
    // Without a default extension a name stays as typed.
    EXPECT_EQ(ApplyDefaultExtension("/d/a", "*.gsd", ""), "/d/a");
}

// Every save keeps a typed extension, under whatever entry, and gives a bare
// name the chosen entry's extension (under "*.*" the default one). A file
// pair (".gsd" with its ".gsh") always ends in its own extension: any other
// name gets it appended, so that it names the pair's writers' file.
TEST(FileDialogs, SaveNamesTheTypedNameOrTheFilePair)
{
    struct Case {
        const char* filter;
        const char* defaultExtension;
        SaveRule rule;
        const char* chosen;
        const char* pattern;
        const char* result;
    };
    const std::string gsd = SingleExtensionFilter("gsd");
    const std::string csv = SingleExtensionFilter("csv");
    const std::string rmg = SingleExtensionFilter("rmg");
    const char* const hst = "hist Files(*.hst)|*.hst|All Files(*.*)|*.*||";
    const char* const tif = "TIFF Files(*.tif)|*.tif|All Files(*.*)|*.*||";
    const char* const maps = "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|csv Files(*.csv)|*.csv|All Files(*.*)|*.*||";
    const char* const csvTwice = "csv Files(*.csv;*.CSV)|*.csv;*.CSV||";
    const SaveRule typed = SaveRule::AsTyped, pair = SaveRule::Pair;
    const Case cases[] = {
        // The typed name.
        {csv.c_str(), "csv", typed, "/d/pix.txt", "*.csv", "/d/pix.txt"},
        {csv.c_str(), "csv", typed, "/d/pix.txt", "*.*", "/d/pix.txt"},
        {csv.c_str(), "csv", typed, "/d/pix", "*.csv", "/d/pix.csv"},
        {csv.c_str(), "csv", typed, "/d/pix", "*.*", "/d/pix.csv"},
        {csv.c_str(), "csv", typed, "/d.x/pix", "*.*", "/d.x/pix.csv"},
        {csv.c_str(), "csv", typed, "/d/pix.CSV", "*.csv", "/d/pix.CSV"},
        {gsd.c_str(), "gsd", typed, "/d/isoV.run2", "*.gsd", "/d/isoV.run2"},
        {hst, "hst", typed, "/d/h2.v1", "*.hst", "/d/h2.v1"},
        {hst, "hst", typed, "/d/h2", "*.*", "/d/h2.hst"},
        {tif, "TIFF", typed, "/d/m", "*.tif", "/d/m.tif"},
        {tif, "TIFF", typed, "/d/m", "*.*", "/d/m.TIFF"},
        {tif, "TIFF", typed, "/d/m.avi", "*.tif", "/d/m.avi"},
        {csvTwice, "csv", typed, "/d/f", "*.csv;*.CSV", "/d/f.csv"},
        {csvTwice, "csv", typed, "/d/f.txt", "*.csv;*.CSV", "/d/f.txt"},
        {rmg.c_str(), "rmg", typed, "/d/c.txt", "*.rmg", "/d/c.txt"},
        {rmg.c_str(), "rmg", typed, "/d/c", "*.rmg", "/d/c.rmg"},
        {maps, "bmp", typed, "/d/m.csv", "*.bmp", "/d/m.csv"},
        {maps, "bmp", typed, "/d/m.png", "*.*", "/d/m.png"},
        {maps, "bmp", typed, "/d/m", "*.jpg", "/d/m.jpg"},
        {maps, "bmp", typed, "/d/m", "*.*", "/d/m.bmp"},
        // A name ending in its folder's separator names no file.
        {csv.c_str(), "csv", typed, "/d/", "*.csv", "/d/"},
        // The file pair.
        {gsd.c_str(), "gsd", pair, "/d/isoV", "*.gsd", "/d/isoV.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/isoV", "*.*", "/d/isoV.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/isoV.gsd", "*.gsd", "/d/isoV.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/isoV.GSD", "*.*", "/d/isoV.GSD"},
        {gsd.c_str(), "gsd", pair, "/d/isoV.run2", "*.gsd", "/d/isoV.run2.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/isoV.run2", "*.*", "/d/isoV.run2.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/a.b.c", "*.gsd", "/d/a.b.c.gsd"},
        {gsd.c_str(), "gsd", pair, "/d.x/a", "*.gsd", "/d.x/a.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/a.gsh", "*.gsd", "/d/a.gsh.gsd"},
        {gsd.c_str(), "gsd", pair, "/d/", "*.gsd", "/d/"},
        // Without a default extension a name stays as typed.
        {gsd.c_str(), "", pair, "/d/a.run2", "*.gsd", "/d/a.run2"},
        {gsd.c_str(), "", typed, "/d/a", "*.*", "/d/a"},
    };
    for (const Case& c : cases) {
        FileRequest r;
        r.filter = c.filter;
        r.defaultExtension = c.defaultExtension;
        r.rule = c.rule;
        EXPECT_EQ(SavedName(r, c.chosen, c.pattern), c.result) << c.filter << " " << c.chosen;
        // Through the dialog as a test answers it.
        ScopedFileAnswers answers = ScopedFileAnswers::Chosen({Answer{c.chosen, c.pattern, {}}});
        const std::optional<std::string> asked =
            AskSaveFileName(c.defaultExtension, "x", c.filter, c.rule);
        EXPECT_EQ(asked.value_or("(cancelled)"), c.result) << c.filter << " " << c.chosen;
    }
    // A request names the typed-name rule unless it asks for a pair.
    EXPECT_EQ(FileRequest().rule, SaveRule::AsTyped);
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

// The folder each dialog opens in, from a process whose working folder has
// nothing to do with the data: the proposed name's own folder, else the
// folder the last dialog answered a file in, else the default folder (the
// data root when the program names none or one that does not exist).
TEST(FileDialogs, TheFolderADialogOpensIn)
{
    const testenv::ScopedDataRoot root;
    const testenv::TempDir elsewhere;
    const fs::path data = root.Root() / "root";
    const fs::path user = data / "user-data";
    const fs::path other = root.Root() / "other";
    for (const fs::path& f : {user, other})
        fs::create_directories(f);
    const fs::path started = fs::current_path();
    fs::current_path(elsewhere.Path());
    const std::string filter = SingleExtensionFilter("csv");
    {
        ScopedFileAnswers answers({std::string("first.csv"), std::string("second"), (other / "third.csv").string(),
                                   std::string("fourth.csv"), std::nullopt, (user / "sixth.csv").string()});
        // No default folder: the data root; a bare answer lies there.
        EXPECT_EQ(AskSaveFileName("csv", "proposed.csv", filter), (data / "first.csv").string());
        const FolderSource old = SetDefaultFolder([&] { return (root.Root() / "missing").string(); });
        // The folder of the last answer, not the working folder nor the default.
        EXPECT_EQ(AskSaveFileName("csv", {}, filter), (data / "second.csv").string());
        SetDefaultFolder([&] { return user.string(); });
        // A proposed folder decides; the answer moves the last folder.
        EXPECT_EQ(AskSaveFileName("csv", (data / "x" / "p.csv").string(), filter), (other / "third.csv").string());
        EXPECT_EQ(AskOpenFileName("csv", filter, "p.csv"), (other / "fourth.csv").string());
        // Cancel leaves it; a relative proposed folder lies in it.
        EXPECT_FALSE(AskSaveFileName("csv", "sub/p.csv", filter));
        EXPECT_TRUE(AskFolderName({}, {}));
        SetDefaultFolder(old);
        const std::vector<FileRequest>& r = answers.Requests();
        ASSERT_EQ(r.size(), 6u);
        const std::vector<fs::path> opened = {data, data, data / "x", other, other / "sub", other};
        for (std::size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(r[i].startFolder, opened[i].string()) << i;
        EXPECT_EQ(r[0].initialName, "proposed.csv");
    }
    // A new set of answers starts before any dialog of the run again.
    {
        const FolderSource old = SetDefaultFolder([&] { return user.string(); });
        ScopedFileAnswers answers({std::nullopt});
        EXPECT_FALSE(AskSaveFileName("csv", "p.csv", filter));
        EXPECT_EQ(answers.Requests().at(0).startFolder, user.string());
        SetDefaultFolder(old);
    }
    fs::current_path(started);
}

// An open dialog takes a name without an extension that names no file for
// the file of its default extension, as a save gives such a name that
// extension ("su1" of Load Setup opens "su1.set", "seq1" of the
// sequencer's Load "seq1.sqn"). A name that names a file as it stands, a
// name with an extension and a name that names nothing either way stay as
// chosen (the caller then reports what it cannot open); saves are untouched.
TEST(FileDialogs, OpenTakesABareNameForTheFileOfTheDefaultExtension)
{
    const testenv::TempDir dir;
    for (const char* name : {"su1.set", "seq1.sqn", "isoV-ApdMap-Modify.csv", "plain", "plain.csv", "su1.v2.set",
                             "SU2.set", "folder.csv"})
        testenv::WriteFile(dir / name, "x");
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "sub.set");
    struct Case {
        const char* ext;
        const char* chosen;
        const char* opened;
    };
    const Case cases[] = {
        {"set", "su1", "su1.set"},                // Load Setup
        {"sqn", "seq1", "seq1.sqn"},              // the sequencer's Load
        {"csv", "isoV-ApdMap-Modify", "isoV-ApdMap-Modify.csv"},  // the APD window's Load CSV
        {"csv", "plain", "plain"},                // names a file as it stands
        {"set", "su1.v2", "su1.v2"},              // an extension of its own
        {"set", "su1.set", "su1.set"},
        {"csv", "gone", "gone"},                  // nothing either way
        {"set", "su2", "su2"},                    // "SU2.set" is another name
        {"set", "seq1", "seq1"},                  // only the dialog's own extension
        {"", "su1", "su1"},                       // a dialog without a default extension
        {"csv", "folder", "folder"},              // a folder stays a folder
        {"set", "sub", "sub"},                    // "sub.set" is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " under ." + c.ext);
        const std::string filter = SingleExtensionFilter(c.ext);
        const std::string chosen = (dir / c.chosen).string(), opened = (dir / c.opened).string();
        ScopedFileAnswers answers({chosen, chosen, chosen});
        EXPECT_EQ(AskOpenFileName(c.ext, filter).value_or("(cancelled)"), opened);
        EXPECT_EQ(AskOpenFile(c.ext, filter, {}, 1, "Load").value_or(Answer{}).path, opened);
        EXPECT_EQ(AskOpenFileNames(c.ext, filter), std::vector<std::string>{opened});
    }
    // A bare name answered lies in the folder the dialog opened in.
    {
        ScopedFileAnswers answers({std::string("su1")});
        EXPECT_EQ(AskOpenFileName("set", SingleExtensionFilter("set"), (dir / "setup").string()),
                  (dir / "su1.set").string());
    }
    // Several names: each by itself.
    {
        ScopedFileAnswers answers = ScopedFileAnswers::Chosen(
            {Answer{{}, {}, {(dir / "isoV-ApdMap-Modify").string(), (dir / "plain").string(), (dir / "gone").string()}}});
        EXPECT_EQ(AskOpenFileNames("csv", SingleExtensionFilter("csv")),
                  (std::vector<std::string>{(dir / "isoV-ApdMap-Modify.csv").string(), (dir / "plain").string(),
                                            (dir / "gone").string()}));
    }
    // A save of a bare name keeps its own rule, whatever exists.
    {
        ScopedFileAnswers answers({(dir / "plain").string()});
        EXPECT_EQ(AskSaveFileName("set", "x", SingleExtensionFilter("set")), (dir / "plain.set").string());
    }
}
