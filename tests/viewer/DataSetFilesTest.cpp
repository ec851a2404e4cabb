/*
 * Checks copying, deleting and renaming of recordings made of several files, where one named file
 * stands for its whole set. Apart from the last, the tests write sets into a temporary folder, run
 * operations of DataSetFiles on them and compare the files left on disk, often with the exact
 * messages too. Answers to questions are queued before the call and used up in order, so the order
 * of the questions matters. The main rule is that a refused operation changes nothing: listed
 * names are checked before the first file is touched, and a rename that fails halfway is taken
 * back.
 */
#include "viewer/DataSetFiles.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

using namespace viewer;
using testenv::TempDir;
namespace fs = std::filesystem;

namespace {

// A source and a target folder side by side. dir has to be declared before src and dst, because
// members are initialised in order of declaration and both paths are built from it.
struct TwoFolders {
    TempDir dir;
    fs::path src = dir / "src";
    fs::path dst = dir / "dst";
    TwoFolders()
    {
        fs::create_directories(src);
        fs::create_directories(dst);
    }
};

std::string S(const fs::path& p)
{
    return p.string();
}

}  // namespace

TEST(DataSetFiles, CopiesWholeSetsByExtension)
{
    TwoFolders f;
    // The lines after Data-File-List name the other files of the set, so dropping run.rsh alone
    // has to bring run.rsm and run(0).rsd along. The other sets are found by name: g.gsd takes
    // g.gsh with it, and zS.FRM takes zI.FRI.
    testenv::WriteFile(f.src / "run.rsh", "head\r\nData-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    testenv::WriteFile(f.src / "run.rsm", "image");
    testenv::WriteFile(f.src / "run(0).rsd", "frames");
    testenv::WriteFile(f.src / "g.gsd", "gsd");
    testenv::WriteFile(f.src / "g.gsh", "gsh");
    testenv::WriteFile(f.src / "zS.FRM", "frm");
    testenv::WriteFile(f.src / "zI.FRI", "fri");
    testenv::WriteFile(f.src / "h.dml", "dml");
    testenv::WriteFile(f.src / "m.dmm", "dmm");
    testenv::WriteFile(f.src / "t.tif", "tif");

    msg::ScopedMessageCapture capture;
    // Kind 5 lets t.tif through the drop filter, so it reaches the copying itself and is turned
    // down there with the one message. It stands last, after five sets that are copied without a
    // question because the target folder is empty.
    DataSetFiles(f.dst).CopyDroppedFiles(
        {S(f.src / "run.rsh"), S(f.src / "g.gsd"), S(f.src / "zS.FRM"), S(f.src / "h.dml"),
         S(f.src / "m.dmm"), S(f.src / "t.tif")},
        5);
    for (const char* n : {"run.rsh", "run.rsm", "run(0).rsd", "g.gsd", "g.gsh", "zS.FRM",
                          "zI.FRI", "h.dml", "m.dmm"})
        EXPECT_EQ(testenv::ReadFile(f.dst / n), testenv::ReadFile(f.src / n)) << n;
    EXPECT_FALSE(fs::exists(f.dst / "t.tif"));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{" Sorry! cannnot copy now"});
}

TEST(DataSetFiles, DropFilterAndCancelStopBeforeTheNextSet)
{
    TwoFolders f;
    testenv::WriteFile(f.src / "a.dml", "a");
    testenv::WriteFile(f.src / "b.dmm", "b");
    testenv::WriteFile(f.src / "c.dmh", "c");
    msg::ScopedMessageCapture capture;
    std::vector<std::string> shown;
    // The callback gets the set's path without its extension before the set is copied, and false
    // stops the run. It returns true for a (1 < 2) and false for c (2 < 2), so c is shown but not
    // copied. The kind filter comes before the callback, which is why b is missing from the shown
    // names.
    DataSetFiles(f.dst).CopyDroppedFiles(
        {S(f.src / "a.dml"), S(f.src / "b.dmm"), S(f.src / "c.dmh")}, 1,
        [&](const std::string& s) {
            shown.push_back(s);
            return shown.size() < 2;
        });
    EXPECT_TRUE(fs::exists(f.dst / "a.dml"));
    EXPECT_FALSE(fs::exists(f.dst / "b.dmm"));  // passed over by the kind
    EXPECT_FALSE(fs::exists(f.dst / "c.dmh"));  // cancelled before it
    EXPECT_EQ(shown, (std::vector<std::string>{S(f.src / "a"), S(f.src / "c")}));
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(DataSetFiles, ExistingTargetsAreAskedForAndCancelKeepsThem)
{
    TwoFolders f;
    testenv::WriteFile(f.src / "g.gsd", "new gsd");
    testenv::WriteFile(f.src / "g.gsh", "new gsh");
    testenv::WriteFile(f.dst / "g.gsd", "old gsd");
    testenv::WriteFile(f.dst / "g.gsh", "old gsh");
    msg::ScopedMessageCapture capture;
    // Every existing target is asked about on its own. Cancel for g.gsd skips that file only; the
    // copy goes on to g.gsh, where OK replaces it.
    capture.QueueAnswer(msg::Answer::Cancel);
    capture.QueueAnswer(msg::Answer::Ok);
    DataSetFiles(f.dst).CopyDataSet(S(f.src / "g.gsd"));
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"already exits!\n" + S(f.dst / "g.gsd"),
                                        "already exits!\n" + S(f.dst / "g.gsh")}));
    EXPECT_EQ(testenv::ReadFile(f.dst / "g.gsd"), "old gsd");
    EXPECT_EQ(testenv::ReadFile(f.dst / "g.gsh"), "new gsh");

    // Dropping a file onto its own folder and saying OK keeps it whole.
    capture.Clear();
    // Source and target are the same file here: opening the target for writing would empty it
    // before it was read.
    capture.QueueAnswer(msg::Answer::Ok);
    EXPECT_TRUE(DataSetFiles(f.dst).CopyOneFile(S(f.dst / "g.gsd")));
    EXPECT_EQ(testenv::ReadFile(f.dst / "g.gsd"), "old gsd");
}

TEST(DataSetFiles, ListNamesOutsideTheFolderAreRefusedBeforeAnyChange)
{
    TwoFolders f;
    testenv::WriteFile(f.dir / "x", "outside");
    // A parent path, an absolute path, the two dot names, an empty line and a backslash path. Each
    // stands behind the good name run.rsm, so an operation that checked names one at a time while
    // working would already have touched run.rsm.
    for (const char* bad : {"../x", "/etc/passwd", ".", "..", "", "sub\\x"}) {
        testenv::WriteFile(f.src / "run.rsh",
                           std::string("Data-File-List\r\nrun.rsm\r\n") + bad + "\r\n");
        testenv::WriteFile(f.src / "run.rsm", "image");
        msg::ScopedMessageCapture capture;
        // With OK queued, a question asked in place of the refusal would be accepted, and the file
        // checks below would show the damage.
        capture.QueueAnswer(msg::Answer::Ok);
        capture.QueueAnswer(msg::Answer::Ok);
        DataSetFiles(f.dst).CopyDataSet(S(f.src / "run.rsh"));
        DataSetFiles(f.src).DeleteRows({"run.rsh"});
        EXPECT_FALSE(DataSetFiles(f.src).RenameDataSet("run.rsh", "new"));
        const auto m = capture.Messages();
        // One refusal each for copy, delete and rename. The count also shows that no question was
        // asked beside them.
        ASSERT_EQ(m.size(), 3u) << bad;
        for (const std::string& t : m)
            EXPECT_EQ(t.rfind("ERROR: The data file list names a file outside its folder!", 0), 0u)
                << t;
        EXPECT_TRUE(fs::exists(f.src / "run.rsh")) << bad;
        EXPECT_TRUE(fs::exists(f.src / "run.rsm")) << bad;
        EXPECT_FALSE(fs::exists(f.dst / "run.rsh")) << bad;
        EXPECT_EQ(testenv::ReadFile(f.dir / "x"), "outside");
    }
}

TEST(DataSetFiles, DeleteAsksOncePerSet)
{
    TempDir dir;
    testenv::WriteFile(dir / "g.gsd", "g");
    testenv::WriteFile(dir / "g.gsh", "h");
    // run(0).rsd is listed but not written, so deleting it fails. The failure is reported after
    // the files that could be deleted are gone; they are not brought back.
    testenv::WriteFile(dir / "run.rsh", "Data-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    testenv::WriteFile(dir / "run.rsm", "m");
    testenv::WriteFile(dir / "keep.dml", "k");
    msg::ScopedMessageCapture capture;
    capture.QueueAnswer(msg::Answer::Ok);      // g.gsd with g.gsh
    capture.QueueAnswer(msg::Answer::Ok);      // run.rsh set (run(0).rsd missing)
    capture.QueueAnswer(msg::Answer::Ok);      // its delete failure
    capture.QueueAnswer(msg::Answer::Cancel);  // keep.dml
    // Four answers serve five messages: t.tif is turned down without a question. Cancel for
    // keep.dml ends that set only, as the message for t.tif still follows.
    DataSetFiles(dir.Path()).DeleteRows({"g.gsd", "run.rsh", "keep.dml", "t.tif"});
    const std::string d = dir.Path().string();
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{
                  "Delete OK? \n" + d + "/g.gsd\n" + d + "/g.gsh",
                  "Delete OK? \n" + d + "/run.rsh\n" + d + "/run.rsm\n" + d + "/run(0).rsd\n",
                  "file delete failure" + d + "/run(0).rsd", "Delete OK? \n" + d + "/keep.dml\n",
                  "Sorry! cannot delete now"}));
    for (const char* gone : {"g.gsd", "g.gsh", "run.rsh", "run.rsm"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    EXPECT_TRUE(fs::exists(dir / "keep.dml"));
}

TEST(DataSetFiles, RenameGsdRewritesDataNameAndKeepsOtherLines)
{
    TempDir dir;
    testenv::WriteFile(dir / "run1.gsd", "data");
    testenv::WriteFile(dir / "run1.gsh", "Version 2\r\nDataName = old\r\nCmt: c\r\n");
    // The .gsh moves with its .gsd, and its DataName line gets the full path of the new .gsd. The
    // lines around it, with their line ends, have to stay byte for byte.
    ASSERT_TRUE(DataSetFiles(dir.Path()).RenameDataSet("run1.gsd", "run2"));
    EXPECT_FALSE(fs::exists(dir / "run1.gsd"));
    EXPECT_FALSE(fs::exists(dir / "run1.gsh"));
    EXPECT_EQ(testenv::ReadFile(dir / "run2.gsd"), "data");
    EXPECT_EQ(testenv::ReadFile(dir / "run2.gsh"),
              "Version 2\r\nDataName = " + (dir / "run2.gsd").string() + "\r\nCmt: c\r\n");
    // Same name: nothing happens, nothing is truncated.
    EXPECT_TRUE(DataSetFiles(dir.Path()).RenameDataSet("run2.gsd", "run2"));
    EXPECT_EQ(testenv::ReadFile(dir / "run2.gsd"), "data");
}

// Headers of gigabytes (holes that take no room), under a data memory far
// below their size: a set's header is read to the bound of a header text,
// and a .gsh longer than that moves whole when its .gsd is renamed.
TEST(DataSetFiles, HeadersOfGigabytesAreReadToTheBound)
{
    TempDir dir;
    const std::uint64_t huge = std::uint64_t(2) << 30;
    const std::string gshHead = "Version 2\r\nDataName = old\r\n";
    testenv::WriteFile(dir / "big.gsd", "data");
    testenv::WriteFile(dir / "big.gsh", gshHead);
    // Growing the file adds zero bytes behind the text, so the header's real lines stay at its
    // start.
    fs::resize_file(dir / "big.gsh", huge);
    // The padding read as a last listed name: a name that is no plain file
    // name, so every operation on the set is refused before any change.
    testenv::WriteFile(dir / "run.rsh", "HX05\r\nData-File-List\r\nrun.rsm\r\n");
    fs::resize_file(dir / "run.rsh", huge);
    testenv::WriteFile(dir / "run.rsm", "m");
    const fs::path other = dir / "other";
    fs::create_directories(other);

    msg::ScopedMessageCapture capture;
    {
        // The limit is 1 GB against files of 2 GB, so code that loads a whole header cannot
        // succeed. It ends with this block, before the results are checked.
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        ASSERT_TRUE(DataSetFiles(dir.Path()).RenameDataSet("big.gsd", "moved"));
        DataSetFiles(other).CopyDataSet(S(dir / "run.rsh"));
        EXPECT_FALSE(DataSetFiles(dir.Path()).RenameDataSet("run.rsh", "new"));
        DataSetFiles(dir.Path()).DeleteRows({"run.rsh"});
    }
    EXPECT_FALSE(fs::exists(dir / "big.gsh"));
    // A .gsh beyond the bound is moved but not rewritten: its size is unchanged, and the DataName
    // line below still says "old", unlike in the rename of a small set.
    EXPECT_EQ(fs::file_size(dir / "moved.gsh"), huge);
    std::string head(gshHead.size(), ' ');
    std::ifstream(dir / "moved.gsh", std::ios::binary).read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, gshHead);
    EXPECT_EQ(testenv::ReadFile(dir / "moved.gsd"), "data");

    const auto m = capture.Messages();
    ASSERT_EQ(m.size(), 3u);
    const std::string refusal = "ERROR: The data file list names a file outside its folder!\n" +
                                S(dir / "run.rsh") + "\n";
    // The bound is 1 << 20 bytes. The text before the zeros takes 31 of them: 6 for "HX05", 16 for
    // "Data-File-List" and 9 for "run.rsm", line ends included. The rest, 1048545 zeros, is read
    // as one name and is quoted in each of the three refusals.
    for (const std::string& t : m)
        EXPECT_EQ(t, refusal + std::string(std::size_t(1 << 20) - 31, '\0')) << t.size();
    EXPECT_EQ(fs::file_size(dir / "run.rsh"), huge);
    EXPECT_TRUE(fs::exists(dir / "run.rsm"));
    EXPECT_FALSE(fs::exists(other / "run.rsh"));
}

TEST(DataSetFiles, RenameRshSetChangesFileNamesOnlyAndNeverReplaces)
{
    TempDir dir;
    // Replacing "run" throughout the full path would turn run_day into exp_day and miss the
    // folder; only the file name may change.
    const fs::path folder = dir / "run_day";  // the folder holds the base name
    testenv::WriteFile(folder / "run.rsh", "HX05\r\nData-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    testenv::WriteFile(folder / "run.rsm", "m");
    testenv::WriteFile(folder / "run(0).rsd", "d");
    msg::ScopedMessageCapture capture;
    capture.QueueAnswer(msg::Answer::Ok);
    ASSERT_TRUE(DataSetFiles(folder).RenameDataSet("run.rsh", "exp"));
    // Renaming also rewrites the list inside the header. With the old names left in it, the new
    // exp.rsh would point to files that are no longer there.
    EXPECT_EQ(testenv::ReadFile(folder / "exp.rsh"),
              "HX05\r\nData-File-List\r\nexp.rsm\r\nexp(0).rsd\r\n");
    EXPECT_EQ(testenv::ReadFile(folder / "exp.rsm"), "m");
    EXPECT_EQ(testenv::ReadFile(folder / "exp(0).rsd"), "d");
    EXPECT_FALSE(fs::exists(folder / "run.rsh"));
    // One question covers the whole set. It lists the files named in the header, not the header
    // itself.
    EXPECT_EQ(capture.Messages()[0], "Rename All OK? \n" + (folder / "run.rsm").string() + "  \n" +
                                         (folder / "run(0).rsd").string() + "  \n");

    // A target that exists: refused before anything moves.
    testenv::WriteFile(folder / "new(0).rsd", "someone else's");
    capture.Clear();
    capture.QueueAnswer(msg::Answer::Ok);
    EXPECT_FALSE(DataSetFiles(folder).RenameDataSet("exp.rsh", "new"));
    EXPECT_EQ(capture.Messages().back(), "ERROR: can not rename! " + (folder / "exp(0).rsd").string());
    EXPECT_TRUE(fs::exists(folder / "exp.rsm"));
    EXPECT_TRUE(fs::exists(folder / "exp.rsh"));
    EXPECT_EQ(testenv::ReadFile(folder / "new(0).rsd"), "someone else's");

    // A listed file that is missing: the renamed ones are put back.
    fs::remove(folder / "exp(0).rsd");
    capture.Clear();
    capture.QueueAnswer(msg::Answer::Ok);
    // exp.rsm is listed before the missing file, so it may already be called other.rsm when the
    // rename fails. Finding it under its old name, and exp.rsh too, shows that the set is whole
    // again apart from the file removed above.
    EXPECT_FALSE(DataSetFiles(folder).RenameDataSet("exp.rsh", "other"));
    EXPECT_TRUE(fs::exists(folder / "exp.rsm"));
    EXPECT_FALSE(fs::exists(folder / "other.rsm"));
    EXPECT_TRUE(fs::exists(folder / "exp.rsh"));
}

TEST(DataSetFiles, NewNameChecksAndPlainNames)
{
    // CheckNewName returns the error text, so an empty result means the name is accepted. Spaces
    // are allowed, even at both ends.
    EXPECT_EQ(CheckNewName(""), "ERROR: Please input new name! ");
    for (const char* bad : {"a/b", "a\\b", "a<", "a>", "a*", "a?", "a|", "a:", "a;", "a\"b"})
        EXPECT_EQ(CheckNewName(bad), "ERROR: The Invalid character is used! ") << bad;
    EXPECT_EQ(CheckNewName(" run 2 "), "");
    EXPECT_TRUE(IsPlainFileName("run(0).rsd"));
    EXPECT_FALSE(IsPlainFileName("../x"));
    // The extension stands in the folder name as well, so only the end of the path may be
    // replaced. For .FRM the letter before the dot changes too: xS.FRM becomes xI.FRI.
    EXPECT_EQ(GshPathOf("/d/a.gsd/x.gsd"), "/d/a.gsd/x.gsh");
    EXPECT_EQ(FriPathOf("/dS.FRM/xS.FRM"), "/dS.FRM/xI.FRI");
}
