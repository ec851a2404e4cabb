#include "canvas/gui/CDlgDataSep.h"

#include "data/gui/SmallDialogData.h"
#include "platform/MessageReport.h"
#include "support/GuiInput.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using datasep::Areas;

using guitest::Mouse;

TEST(DataSeparationTest, AreasAndNames)
{
    // A region of width 130: areas 61 wide, stored 64 wide.
    const Areas a = datasep::InitialAreas(130, 40);
    EXPECT_EQ(a.red, (SepRect{4, 4, 65, 36}));
    EXPECT_EQ(a.blue, (SepRect{69, 4, 130, 36}));
    EXPECT_EQ(a.red.Width(), 61);
    EXPECT_EQ(datasep::InitialWidth(130), 61);
    EXPECT_EQ(datasep::InitialHeight(40), 32);
    EXPECT_EQ(datasep::StoredWidth(61), 64);
    EXPECT_EQ(datasep::StoredWidth(64), 64);

    const Areas s = datasep::AreasForSize(130, 40, 200, 10);
    EXPECT_EQ(s.red, (SepRect{0, 0, 130, 10}));
    EXPECT_EQ(s.blue, (SepRect{0, 30, 130, 40}));

    EXPECT_EQ(datasep::PartName("/d/run.001.gsd", 1), "/d/run.001_p1.gsd");
    EXPECT_EQ(datasep::PartName("/d/run.tif", 2), "/d/run_p2.gsd");
    EXPECT_EQ(datasep::PartName("/d.x/run", 1), "/d.x/run_p1.gsd");
}

TEST(DataSeparationTest, ClientMappingAndPullBack)
{
    struct Map {
        int v, zoom, client;
    };
    for (const Map m :
         {Map{5, 1, 15}, Map{5, 2, 20}, Map{6, -2, 13}, Map{8, -4, 12}, Map{5, 0, 15}}) {
        EXPECT_EQ(datasep::ToClient(m.v, m.zoom), m.client) << m.v << " " << m.zoom;
        EXPECT_EQ(datasep::FromClient(m.client, m.zoom), m.v) << m.v << " " << m.zoom;
    }
    const SepRect area{10, 5, 30, 15};  // 20 x 10
    // Dragged beyond the right border at zoom 2 (image 100 wide: 10..210):
    // one client pixel inside, size kept.
    SepRect c = datasep::ClientRect(area, 2);
    c.left += 300, c.right += 300;
    SepRect pulled = datasep::PullInside(c, area, 100, 50, 2);
    EXPECT_EQ(pulled.right, 209);
    EXPECT_EQ(pulled.Width(), 40);
    SepRect back = datasep::AreaFromClient(pulled, 2);
    EXPECT_EQ(back.Width(), 20);
    EXPECT_EQ(back.right, 99);
    // Beyond the left and top: onto the image's start.
    c = datasep::ClientRect(area, 2);
    c.left -= 50, c.right -= 50, c.top -= 40, c.bottom -= 40;
    pulled = datasep::PullInside(c, area, 100, 50, 2);
    EXPECT_EQ(pulled, (SepRect{10, 10, 50, 30}));
    // Shrunk view (zoom -2): the image ends at 10 + 50.
    c = datasep::ClientRect(area, -2);
    c.left += 100, c.right += 100;
    pulled = datasep::PullInside(c, area, 100, 50, -2);
    EXPECT_EQ(pulled.right, 59);
    EXPECT_EQ(pulled.Width(), 10);
}

class CDlgDataSepTest : public ::testing::Test {
protected:
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
};

TEST_F(CDlgDataSepTest, OpensWithTwoAreasAndFollowsTheEdits)
{
    // 250 x 12 at zoom 2 does not fit the 420 x 320 box: zoom 1 while open.
    auto data = smalldialogs::MakeData((dir / "run.tif").string(), 250, 12, 2);
    ASSERT_TRUE(data);
    data->m_info.zoom = 2;
    CDlgDataSep dlg(nullptr, data.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Data Separate");
    EXPECT_EQ(dlg.Zoom(), 1);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1003")->text().toStdString(),
              (dir / "run_p1.gsd").string());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1004")->text().toStdString(),
              (dir / "run_p2.gsd").string());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1169")->text(), "121");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1005")->text(), "4");
    EXPECT_EQ(dlg.m_areas.red, (SepRect{4, 4, 125, 8}));
    EXPECT_EQ(dlg.m_areas.blue, (SepRect{129, 4, 250, 8}));
    EXPECT_EQ(dlg.m_client1, (SepRect{14, 14, 135, 18}));

    // A width beyond the region is set back; both areas follow the size.
    dlg.findChild<QLineEdit*>("1169")->setText("400");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1169")->text(), "250");
    dlg.findChild<QLineEdit*>("1005")->setText("5");
    EXPECT_EQ(dlg.m_areas.red, (SepRect{0, 0, 250, 5}));
    EXPECT_EQ(dlg.m_areas.blue, (SepRect{0, 7, 250, 12}));
    dlg.findChild<QLineEdit*>("1005")->setText("x");  // not a number: nothing happens
    EXPECT_EQ(dlg.m_areas.red, (SepRect{0, 0, 250, 5}));

    // Dragging area 2 beyond the image's bottom: pulled back one pixel
    // inside, size kept; area 1 wins where both lie.
    dlg.findChild<QLineEdit*>("1169")->setText("10");
    dlg.findChild<QLineEdit*>("1005")->setText("4");
    ASSERT_EQ(dlg.m_areas.blue, (SepRect{240, 8, 250, 12}));
    const SepRect c2 = dlg.m_client2;
    Mouse(&dlg, QEvent::MouseButtonPress, QPoint(c2.left + 2, c2.top + 2));
    Mouse(&dlg, QEvent::MouseMove, QPoint(c2.left + 2 - 40, c2.top + 2 + 100));
    Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(c2.left + 2 - 40, c2.top + 2 + 100));
    EXPECT_EQ(dlg.m_areas.blue, (SepRect{200, 7, 210, 11}));
    EXPECT_EQ(dlg.m_client2.bottom, 10 + 12 - 1);
    EXPECT_EQ(dlg.m_areas.red, (SepRect{0, 0, 10, 4}));

    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(data->m_info.zoom, 2);  // put back
    EXPECT_FALSE(std::filesystem::exists(dir / "run_p1.gsd"));
}

TEST_F(CDlgDataSepTest, PastedSizesAreReadAsUnsigned)
{
    // A size pasted into an edit (Ctrl+A, Ctrl+V) is read as an unsigned
    // number: any such number beyond the region is set back to the region's
    // size, so are its areas; a text that is no unsigned number changes
    // nothing.
    auto data = smalldialogs::MakeData((dir / "big.tif").string(), 250, 12, 2);
    ASSERT_TRUE(data);
    data->m_info.zoom = 1;
    CDlgDataSep dlg(nullptr, data.get());
    dlg.show();
    QLineEdit* width = dlg.findChild<QLineEdit*>("1169");
    QLineEdit* height = dlg.findChild<QLineEdit*>("1005");
    auto paste = [&](QLineEdit* edit, const char* text) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        edit->setFocus();
        guitest::KeyTo(edit, Qt::Key_A, Qt::ControlModifier);
        guitest::KeyTo(edit, Qt::Key_V, Qt::ControlModifier);
    };
    struct Case {
        const char* width;
        const char* height;
        const char* widthShown;
        const char* heightShown;
        SepRect red;  // the areas after the change
        SepRect blue;
    };
    const Case cases[] = {
        {"40000", "5", "250", "5", {0, 0, 250, 5}, {0, 7, 250, 12}},
        {"20", "70000", "20", "12", {0, 0, 20, 12}, {230, 0, 250, 12}},
        {"4294967295", "3", "250", "3", {0, 0, 250, 3}, {0, 9, 250, 12}},
        {"32768", "65536", "250", "12", {0, 0, 250, 12}, {0, 0, 250, 12}},
        // Not unsigned 32-bit numbers: the areas stay as the last case left them.
        {"4294967296", "12", "4294967296", "12", {0, 0, 250, 12}, {0, 0, 250, 12}},
        {"-5", "12", "-5", "12", {0, 0, 250, 12}, {0, 0, 250, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        paste(height, c.height);
        paste(width, c.width);
        EXPECT_EQ(width->text().toStdString(), c.widthShown);
        EXPECT_EQ(height->text().toStdString(), c.heightShown);
        EXPECT_EQ(dlg.m_areas.red, c.red);
        EXPECT_EQ(dlg.m_areas.blue, c.blue);
    }
}

TEST_F(CDlgDataSepTest, SeparateWritesBothPartsThatLoadBackWithTheirAreas)
{
    // Width 130: areas 61 wide, stored 64 wide and padded.
    auto data = smalldialogs::MakeData((dir / "wide.tif").string(), 130, 14, 3);
    ASSERT_TRUE(data);
    data->m_info.zoom = 1;
    const RmGeometry before = data->m_geometry;
    CDlgDataSep dlg(nullptr, data.get());
    dlg.show();
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(data->m_info.zoom, 1);
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    // The measurement is as it was.
    EXPECT_EQ(data->m_geometry, before);
    EXPECT_EQ(data->GetPath(), (dir / "wide.tif").string());
    EXPECT_EQ(data->m_state, DATA_STATE_FILE);
    EXPECT_EQ(data->m_extension, ".tif");

    const std::string names[2] = {dlg.m_name1, dlg.m_name2};
    const int left[2] = {4, 130 - 61};
    for (int part = 0; part < 2; ++part) {
        SCOPED_TRACE(part);
        auto back = std::make_unique<CRmData>(names[part]);
        back->m_info.mappingName = smalldialogs::UniqueName();
        ASSERT_EQ(back->Load(0), 0);
        const RmGeometry& g = back->m_geometry;
        EXPECT_EQ(g.roiWidth, 64);
        EXPECT_EQ(g.roiHeight, 6);  // 14 - 8
        EXPECT_EQ(g.frameCount, 3);
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 64; ++x) {
                    const std::int16_t got = back->m_frames[(std::size_t(k) * 6 + y) * g.width + x];
                    // The real width comes from the area, the padding is 0.
                    const std::int16_t want =
                        x < 61 ? std::int16_t(k * 1000 + (y + 4) * 10 + left[part] + x) : 0;
                    ASSERT_EQ(got, want) << k << "," << x << "," << y;
                }
    }
}

TEST_F(CDlgDataSepTest, WidthsOfMultiplesOf4AreWrittenWhole)
{
    auto data = smalldialogs::MakeData((dir / "even.tif").string(), 24, 10, 2);
    ASSERT_TRUE(data);
    data->m_info.zoom = 1;
    CDlgDataSep dlg(nullptr, data.get());
    dlg.show();
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1169")->text(), "8");
    dlg.findChild<QPushButton*>("1")->click();
    auto back = std::make_unique<CRmData>(dlg.m_name2);
    back->m_info.mappingName = smalldialogs::UniqueName();
    ASSERT_EQ(back->Load(0), 0);
    EXPECT_EQ(back->m_geometry.roiWidth, 8);
    EXPECT_EQ(back->m_frames[0], std::int16_t(4 * 10 + 16));  // (16, 4) of frame 0
    EXPECT_EQ(data->m_extension, ".tif");
}

}  // namespace
