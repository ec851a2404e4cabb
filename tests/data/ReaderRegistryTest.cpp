/*
 * Pins which reader each file extension leads to and what that reader can do, then follows the
 * same lookup through path helpers and through CRmData. The tests of formats and paths query the
 * shared registry, so they depend on what the program registers there; the replacement test builds
 * a registry of its own and leaves the shared one alone. Loading is tried on paths that should not
 * exist, so no data files are needed.
 */
#include "data/ReaderRegistry.h"

#include "data/CRmData.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReaderRegistry, EveryFormatHasItsReaderHeaderAndOpenRule)
{
    const struct {
        const char* extension;
        bool loads, thinned, header, openable;
    } cases[] = {
        {".rsh", true, true, true, true},    {".gsd", true, true, true, true},
        {".dml", true, false, true, true},   {".dmh", true, false, true, true},
        {".dmm", true, false, true, true},   {".dmn", false, false, true, false},
        {".frm", true, false, true, true},   {".afm", true, false, true, true},
        {".tif", true, false, false, true},  {".tiff", true, false, false, true},
        {".lsm", true, false, false, true},  {".avi", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const DataReader* r = DataReaders().Find(c.extension);
        // Ends the test on a missing reader, because the lines below dereference the pointer.
        ASSERT_NE(r, nullptr);
        // A reader marks a missing ability by an empty function, so converting it to bool tells
        // whether the format has it.
        EXPECT_EQ(bool(r->load), c.loads);
        EXPECT_EQ(bool(r->loadThinned), c.thinned);
        EXPECT_EQ(bool(r->headerText), c.header);
        EXPECT_EQ(r->openable, c.openable);
    }
    EXPECT_EQ(DataReaders().Find(".rmg"), nullptr);
    EXPECT_EQ(DataReaders().Find(".GSD"), nullptr);  // extensions are looked up lower case
}

TEST(ReaderRegistry, ExtensionsAndTheOpenRuleOfPaths)
{
    const struct {
        std::string path, extension;
        bool openable;
    } cases[] = {
        {"/data/run 1/a.gsd", ".gsd", true},
        {"/data/B.GSD", ".gsd", true},
        {"c:\\data\\c.TiFf", ".tiff", true},
        {"/data/e.avi", ".avi", false},
        {"/data/f.rmg", ".rmg", false},
        {"/data.v2/noextension", "", false},  // the only dot is in a folder name
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folders::LowerExtension(c.path), c.extension);
        EXPECT_EQ(IsOpenableDataFile(c.path), c.openable);
    }
}

// Replacement goes by single extension, not by whole reader: b takes over .y while a still answers
// for .x. The openable flag, set only in b, tells the two apart.
TEST(ReaderRegistry, ALaterReaderOfAnExtensionReplacesTheEarlierOne)
{
    ReaderRegistry r;
    DataReader a;
    a.extensions = {".x", ".y"};
    DataReader b;
    b.extensions = {".y"};
    b.openable = true;
    r.Add(a);
    r.Add(b);
    ASSERT_NE(r.Find(".x"), nullptr);
    EXPECT_FALSE(r.Find(".x")->openable);
    ASSERT_NE(r.Find(".y"), nullptr);
    EXPECT_TRUE(r.Find(".y")->openable);
    EXPECT_EQ(r.Find(".z"), nullptr);
}

TEST(ReaderRegistry, LoadAndHeaderTextGoThroughTheRegistry)
{
    // Has to exist before the first load, so that both the silent failures and the reported one
    // are captured.
    msg::ScopedMessageCapture messages;
    // No reader: the load fails without a message; no header text.
    CRmData unknown("/nowhere/file.xyz");
    EXPECT_EQ(unknown.Load(0), -1);
    EXPECT_EQ(unknown.m_extension, ".xyz");
    // Starts with a line in it, so the check below shows that old text is cleared even when no
    // reader is found.
    std::vector<std::string> lines{"old"};
    EXPECT_EQ(unknown.GetHeaderText(lines), 1);
    EXPECT_TRUE(lines.empty());
    // A header-only format does not load.
    CRmData header("/nowhere/file.DMN");
    EXPECT_EQ(header.Load(0), -1);
    EXPECT_TRUE(messages.Messages().empty());
    // A known reader runs: a missing .gsd reports its own message.
    CRmData gsd("/nowhere/missing.gsd");
    // The result is -1 as in the cases above; only the message shows that a reader was reached
    // this time.
    EXPECT_EQ(gsd.Load(0), -1);
    // Stops here when nothing was captured, since element 0 is read next.
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0], "Error[RM 0210]: Unified Data File can not open!");
}

}  // namespace
