// The tile document: taking records, attaching Falvora's sections read-only
// with every received size checked, the colour table, the paths a record
// carries.
#include "tilepanel/CTovrelleDoc.h"

#include "TileFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "tilepanel/TileHeaderText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using tiletest::SharedMeasurement;

namespace {

// Drives a CTovrelleDoc through attaching to shared sections, later records, and files named by a
// record, comparing the exact messages it reports. The attach test runs on a table: a case's setup
// damages the sections or the record and returns the message the document takes, then its second
// function builds the expected report from the mapping names. The remaining tests set paths or
// records directly and check which members change and which stay. Messages are caught by a
// ScopedMessageCapture, which keeps collecting until it is cleared, so the order of loads and
// comparisons matters.
struct AttachCase {
    const char* what;
    std::function<CMsg(SharedMeasurement& m, SharedMeasurement& partner)> setup;
    // Expected message (empty: attached); the name is appended by the case.
    std::function<std::string(const SharedMeasurement& m, const SharedMeasurement& p)> message;
};

}  // namespace

// Attaching is all or nothing: it returns 1 with no message, or 0 with exactly one message, and
// then the document stays unattached. A missing section or an unusable geometry gives "Shared
// Memory Error", a section too small for its view gives "File Mapping Error", and a 2 in the text
// marks the partner.
TEST(CTovrelleDoc, AttachChecksEverySectionAndTheGeometry)
{
    // Cases change either the fixture's sections or the returned message. Changing only the
    // message keeps the sections at their created size, so the record claims something that the
    // memory does not hold.
    const AttachCase cases[] = {
        {"complete", [](SharedMeasurement& m, SharedMeasurement&) { return m.Msg(); },
         [](auto&, auto&) { return std::string(); }},
        {"missing background",
         [](SharedMeasurement& m, SharedMeasurement&) {
             m.back.reset();
             return m.Msg();
         },
         [](auto& m, auto&) { return "Shared Memory Error!" + m.info.mappingName + "back"; }},
        {"missing frames",
         [](SharedMeasurement& m, SharedMeasurement&) {
             m.frames.reset();
             return m.Msg();
         },
         [](auto& m, auto&) { return "Shared Memory Error!" + m.info.mappingName; }},
        // A section that exists but cannot hold the view the measurement
        // needs is a mapping failure.
        {"frames section smaller than the frame count says",
         [](SharedMeasurement& m, SharedMeasurement&) {
             CMsg msg = m.Msg();
             // The section was created for two frames of 4 x 3 values, 48 bytes; five frames would
             // need 120.
             msg.m_geometry1.frameCount = 5;
             return msg;
         },
         [](auto& m, auto&) { return "File Mapping Error!" + m.info.mappingName; }},
        {"background smaller than a frame",
         [](SharedMeasurement& m, SharedMeasurement&) {
             CMsg msg = m.Msg();
             // A 4 x 7 frame needs 56 bytes, more than the 24 of the background and also more than
             // the 48 of the frames section. The one expected message names the background, so
             // that has to be checked first.
             msg.m_geometry1.height = 7;
             msg.m_geometry1.roiHeight = 7;
             msg.m_geometry1.frameCount = 1;
             return msg;
         },
         [](auto& m, auto&) { return "File Mapping Error!" + m.info.mappingName + "back"; }},
        {"ROI outside the frame",
         [](SharedMeasurement& m, SharedMeasurement&) {
             CMsg msg = m.Msg();
             // The ROI is still 4 wide, so it would end at column 7 of a frame with 4 columns.
             msg.m_geometry1.roiX = 3;
             return msg;
         },
         [](auto& m, auto&) { return "Shared Memory Error!" + m.info.mappingName; }},
        {"empty ROI",
         [](SharedMeasurement& m, SharedMeasurement&) {
             CMsg msg = m.Msg();
             msg.m_geometry1.roiWidth = 0;
             return msg;
         },
         [](auto& m, auto&) { return "Shared Memory Error!" + m.info.mappingName; }},
        {"value scale 0",
         [](SharedMeasurement& m, SharedMeasurement&) {
             CMsg msg = m.Msg();
             msg.m_geometry1.valueScale = 0;
             return msg;
         },
         [](auto& m, auto&) { return "Shared Memory Error!" + m.info.mappingName; }},
        {"image source 1 takes the partner's background, merge off",
         [](SharedMeasurement& m, SharedMeasurement& p) {
             // With image source 1 the measurement's own background is not needed, so its absence
             // must not stop the attach; its own frames still are.
             m.back.reset();
             CMsg msg = m.MsgWithPartner(p);
             msg.m_info1.imageSource = 1;
             return msg;
         },
         [](auto&, auto&) { return std::string(); }},
        {"merge on, partner gone",
         [](SharedMeasurement& m, SharedMeasurement& p) {
             CMsg msg = m.MsgWithPartner(p);
             msg.m_info1.mergeOn = 1;
             // Both partner sections are gone, yet only the background is reported: the first
             // failure ends the attach.
             p.back.reset();
             p.frames.reset();
             return msg;
         },
         [](auto&, auto& p) { return "Shared Memory Error2back!" + p.info.mappingName + "back"; }},
        {"merge on, partner frames gone",
         [](SharedMeasurement& m, SharedMeasurement& p) {
             CMsg msg = m.MsgWithPartner(p);
             msg.m_info1.mergeOn = 1;
             p.frames.reset();
             return msg;
         },
         [](auto&, auto& p) { return "Shared Memory Error2!" + p.info.mappingName; }},
        {"merge on, partner frames smaller than its frame count says",
         [](SharedMeasurement& m, SharedMeasurement& p) {
             CMsg msg = m.MsgWithPartner(p);
             msg.m_info1.mergeOn = 1;
             // The partner's size is checked against the second geometry: 120 bytes wanted, 48
             // there.
             msg.m_geometry2.frameCount = 5;
             return msg;
         },
         [](auto&, auto& p) { return "File Mapping Error2!" + p.info.mappingName; }},
        {"merge on, partner ROI outside its frame",
         [](SharedMeasurement& m, SharedMeasurement& p) {
             CMsg msg = m.MsgWithPartner(p);
             msg.m_info1.mergeOn = 1;
             // Nine columns do not fit the partner's 4. This report carries the partner's
             // background name, whereas a bad ROI of the first measurement is reported under the
             // plain mapping name.
             msg.m_geometry2.roiWidth = 9;
             return msg;
         },
         [](auto&, auto& p) { return "Shared Memory Error2back!" + p.info.mappingName + "back"; }},
    };
    // Declared before the loop so that it outlives the sections of every case.
    testenv::ScopedRuntimeFolder runtime;
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, with fresh mapping names from the fixture's counter, so a
        // section dropped or altered by one case cannot affect the next.
        SharedMeasurement m(4, 3, 2), partner(4, 3, 2);
        // Different first pixels tell the two backgrounds apart later. They must be written before
        // setup runs, because some setups drop the section that Back() writes through.
        partner.Back()[0] = 77;
        m.Back()[0] = 11;
        CTovrelleDoc doc;
        doc.TakeMessage(c.setup(m, partner));
        msg::ScopedMessageCapture capture;
        // Can be built after setup because it reads only the mapping names, which remain when a
        // section is reset.
        const std::string expected = c.message(m, partner);
        const int r = doc.AttachSharedMemory();
        if (expected.empty()) {
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(capture.Messages().empty());
            ASSERT_TRUE(doc.IsAttached());
            // 77 proves that the view is on the partner's background, 11 that it is on the
            // measurement's own.
            EXPECT_EQ(doc.m_backView1[0], doc.m_info1.imageSource == 1 ? 77 : 11);
            EXPECT_EQ(doc.m_rotation, 30.0f);
            EXPECT_EQ(doc.m_elevation, 45.0f);
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{expected});
            EXPECT_FALSE(doc.IsAttached());
            // Rendering without attached views has to be refused, not read through them.
            EXPECT_FALSE(doc.RenderTile(0, 1.0));
        }
    }
}

// A later record takes over the data path, the colour table path and the first info block. The
// second info block and both geometries stay as first taken, so the geometry still matches what
// was checked at attaching.
TEST(CTovrelleDoc, LaterRecordReplacesOnlyPathsAndFirstBlock)
{
    SharedMeasurement m(4, 3, 2);
    CTovrelleDoc doc;
    CMsg first = m.Msg();
    first.m_overlayPicturePath = "/p.bmp";
    doc.TakeMessage(first);
    CMsg second = m.Msg();
    second.m_dataPath = "/new.gsd";
    second.m_colorTablePath = "/new.csv";
    second.m_info1.imageGain = 99;
    second.m_info2.imageGain = 55;
    second.m_geometry1.samplingTime = 9;
    second.m_geometry2.samplingTime = 9;
    // An empty overlay path does not erase the one already held.
    second.m_overlayPicturePath = "";
    doc.UpdateFromMessage(second);
    EXPECT_EQ(doc.m_dataPath, "/new.gsd");
    EXPECT_EQ(doc.m_colorTablePath, "/new.csv");
    EXPECT_EQ(doc.m_info1.imageGain, 99);
    // 32 is the fixture's gain from the first record; the 55 sent later is not taken.
    EXPECT_EQ(doc.m_info2.imageGain, 32);
    EXPECT_EQ(doc.m_geometry1.samplingTime, 0.5f);
    EXPECT_EQ(doc.m_geometry2.samplingTime, 0.5f);
    EXPECT_EQ(doc.m_overlayPicturePath, "/p.bmp");
}

// The line number is the table index and the three columns are its colour. Entries without a line
// in the file keep their colour, and a missing file changes nothing but reports itself.
TEST(CTovrelleDoc, ColorTableFileSetsItsLinesOnly)
{
    testenv::TempDir dir;
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += std::to_string(i) + ",1," + std::to_string(300 + i) + "\r\n";
    testenv::WriteFile(dir / "ten.csv", ten);
    CTovrelleDoc doc;
    // Entry 10 is the first one that the ten lines, 0 to 9, do not reach.
    doc.m_colorTable.SetRgb(10, 7, 8, 9);
    doc.m_colorTablePath = (dir / "ten.csv").string();
    msg::ScopedMessageCapture capture;
    doc.LoadColorTable();
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(doc.m_colorTable.Red(9), 9);
    EXPECT_EQ(doc.m_colorTable.Blue(9), (300 + 9) % 256);
    EXPECT_EQ(doc.m_colorTable.Red(10), 7);

    doc.m_colorTablePath = (dir / "missing.csv").string();
    doc.LoadColorTable();
    // The capture was not cleared, so this also confirms that the good load added no message.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{
                                      " ERROR :カラーテーブルﾌｧｲﾙがありません" +
                                      doc.m_colorTablePath});
    EXPECT_EQ(doc.m_colorTable.Red(9), 9);
}

TEST(CTovrelleDoc, PathsFromARecordOpenOnlyRegularFiles)
{
    // A pipe would block the panel on opening, a device never end: the
    // colour table, the overlay picture and the header text of the data file
    // open none of them, and say so as for a missing file.
    testenv::TempDir dir;
    const std::string pipe = (dir / "pipe.rsh").string();
    // The owner may read and write the pipe, so a refusal comes from the kind of file and not from
    // its permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.csv");
    msg::ScopedMessageCapture capture;
    for (const std::string& path : {pipe, (dir / "folder.csv").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // Clearing per path keeps the comparison to one message, free of what the previous overlay
        // load may have reported.
        capture.Clear();
        CTovrelleDoc doc;
        doc.m_colorTable.SetRgb(3, 7, 8, 9);
        doc.m_colorTablePath = path;
        doc.LoadColorTable();
        EXPECT_EQ(capture.Messages(),
                  std::vector<std::string>{" ERROR :カラーテーブルﾌｧｲﾙがありません" + path});
        // A refused path leaves the table as it was.
        EXPECT_EQ(doc.m_colorTable.Red(3), 7);
        doc.m_info1.imageSource = 2;
        doc.m_overlayPicturePath = path;
        doc.LoadOverlayPicture(1.0);
        EXPECT_TRUE(doc.m_overlayImage.Empty());
    }
    // Drops what the last overlay load may have reported, so only the header text's message is
    // compared.
    capture.Clear();
    EXPECT_TRUE(GetHeaderText(pipe).empty());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{" File Not Found : " + pipe});
    EXPECT_FALSE(TilePathOpenable(pipe));
}
