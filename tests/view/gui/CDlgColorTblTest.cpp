#include "view/gui/CDlgColorTbl.h"

#include "EditorTestData.h"
#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/gui/SuiteFont.h"
#include "support/TestEnv.h"
#include "view/PrivateMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

using editortest::Mouse;

QRgb PixelAt(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(const ColorTable& t, int i)
{
    return qRgb(t.Red(i), t.Green(i), t.Blue(i)) & 0xFFFFFF;
}

class CDlgColorTblTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = editortest::MakeData("tbl");
        ASSERT_TRUE(made);
        data = doc.AppendData(std::move(made));
    }
    // Deletes the measurement the way the canvas does: announced first.
    void DeleteData()
    {
        doc.DestroyData(data);
        data = nullptr;
    }
    CTarqoDoc doc;
    CRmData* data = nullptr;
    msg::ScopedMessageCapture messages;
};

TEST_F(CDlgColorTblTest, OpensWithAPreviewAndClosesThroughTheView)
{
    editortest::OwnerProbe owner(doc);
    CDlgColorTbl dlg(doc);
    EXPECT_FALSE(dlg.Create());  // no measurement: no window
    dlg.SetOwner(owner.Id());
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Color Table Edit");
    ASSERT_TRUE(data->m_previewImage);
    EXPECT_FALSE(dlg.Create());  // already open
    EXPECT_EQ(dlg.Editor().GetChannel(), ColorTableEditor::kRed);
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1121")->isChecked());
    EXPECT_EQ(dlg.findChild<QScrollBar*>("1217")->value(), 0);

    // Close asks the view; the view destroys the window, the object stays.
    dlg.findChild<QPushButton*>("4")->click();
    EXPECT_EQ(owner.Count(WM_COLOR_TABLE_EDIT_CLOSED), 1);
    EXPECT_TRUE(dlg.IsOpen());
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(data->m_previewImage);
    // And it opens again.
    ASSERT_TRUE(dlg.Create());
    dlg.DestroyWindow();
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CDlgColorTblTest, WithoutAViewTheWindowClosesByItself)
{
    CDlgColorTbl dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    dlg.close();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_FALSE(data->m_previewImage);
}

TEST_F(CDlgColorTblTest, PictureShowsBarCurvesAndPoints)
{
    CDlgColorTbl dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    const QImage& pic = dlg.Picture();
    ASSERT_EQ(pic.size(), QSize(400, 650));
    const ColorTable t = editortest::RampTable();
    for (int i : {0, 77, 200, 255}) EXPECT_EQ(PixelAt(pic, 50 + i, 410), Rgb(t, i)) << i;
    // The preview image at (10, 10) is not left white.
    EXPECT_NE(PixelAt(pic, 12, 12), 0xFFFFFFu);
    // The red curve (edited, 2 pixels) through (50 + i, 600 - i / 2).
    EXPECT_EQ(PixelAt(pic, 50 + 100, 600 - 50), 0xFF0000u);
    // Control point square of the red curve's mid point (level 127).
    EXPECT_EQ(PixelAt(pic, 177 - 3, 600 - 63 - 3), 0x000000u);
    // Histogram of the rendered levels: something stands above the bar.
    bool any = false;
    for (int x = 50; x < 306; ++x) any = any || PixelAt(pic, x, 398) != 0xFFFFFFu;
    EXPECT_TRUE(any);
    dlg.DestroyWindow();
}

// The axis texts are whole in the suite's font: "value " right of x 40 is
// wider than the 40 pixels left of it and starts at the picture's edge.
TEST_F(CDlgColorTblTest, AxisTextsAreWhole)
{
    CDlgColorTbl dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    const QImage& pic = dlg.Picture();
    const QFontMetrics fm(platform::SuiteFont(16));
    // The ink of the label, left of the curves' box (x 50), in its rows.
    int first = -1, last = -1;
    for (int x = 0; x < 49; ++x)
        for (int y = 516; y < 516 + fm.height(); ++y)
            if (PixelAt(pic, x, y) != 0xFFFFFFu) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    EXPECT_GE(last - first + 1, fm.tightBoundingRect("value").width() - 1);
    dlg.DestroyWindow();
}

// The histogram above the bar counts the levels of the preview drawn beside
// it: after the frame, the threshold or the frame's values change, the next
// drawing (here a channel button's) shows the new preview and its histogram.
TEST_F(CDlgColorTblTest, HistogramCountsThePreviewShown)
{
    CDlgColorTbl dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    const ColorTable t = editortest::RampTable();
    auto checkBars = [&](const char* when) {
        SCOPED_TRACE(when);
        const QImage& pic = dlg.Picture();
        // Coloured preview pixels show entry L of the ramp (red L, green
        // 255 - L); the background greys never do.
        std::array<int, 256> levels{};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = pic.pixel(10 + x, 10 + y);
                if (qGreen(c) == 255 - qRed(c))
                    ++levels[std::size_t(qRed(c))];
            }
        const int highest = *std::max_element(levels.begin(), levels.end());
        ASSERT_GT(highest, 0);
        for (int i = 0; i < 256; ++i) {
            const float scale = 100.0f / float(highest);
            const int h = int(std::trunc(float(levels[std::size_t(i)]) * scale));
            if (h <= 0) {
                EXPECT_EQ(PixelAt(pic, 50 + i, 399), 0xFFFFFFu) << i;
                continue;
            }
            EXPECT_EQ(PixelAt(pic, 50 + i, 400 - h + 1), Rgb(t, i)) << i;
            if (400 - h > 330)  // below the heading
                EXPECT_EQ(PixelAt(pic, 50 + i, 400 - h), 0xFFFFFFu) << i;
        }
    };
    checkBars("opened");
    auto redraw = [&](const char* button) { dlg.findChild<QRadioButton*>(button)->click(); };
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) data->m_frames[y * 16 + x] = std::int16_t(-x * x * 3 + y);
    data->m_info.frameCursors[0] = 0;
    redraw("1122");
    checkBars("another frame");
    data->m_info.threshold += 15;
    redraw("1129");
    checkBars("a higher threshold");
    for (int k = 0; k < 12 * 16; k += 3) data->m_frames[k] = std::int16_t(-500);
    redraw("1121");
    checkBars("the frame's values changed");
    dlg.DestroyWindow();
}

TEST_F(CDlgColorTblTest, DragOnTheBarStretchesAndApplyHandsTheTableOver)
{
    ColorTable applied{};
    int applies = 0;
    CDlgColorTbl dlg(doc);
    dlg.SetLinks(editortest::OnApply([&](const ColorTable& t) {
        applied = t;
        ++applies;
    }));
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    const ColorTable before = dlg.Editor().Table();
    Mouse(&dlg, QEvent::MouseButtonPress, QPoint(150, 410));
    Mouse(&dlg, QEvent::MouseMove, QPoint(200, 410));
    Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(200, 410));
    const ColorTable after = dlg.Editor().Table();
    EXPECT_EQ(after.Red(150), before.Red(100));
    EXPECT_EQ(data->m_previewImage->GetPalette(), after);
    EXPECT_EQ(data->m_palette, editortest::RampTable());  // the measurement's own table stays
    dlg.findChild<QPushButton*>("1242")->click();
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(applied, after);

    // Blue radio, then the scroll bar shifts every channel one level up.
    dlg.findChild<QRadioButton*>("1129")->click();
    EXPECT_EQ(dlg.Editor().GetChannel(), ColorTableEditor::kBlue);
    dlg.findChild<QScrollBar*>("1217")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg.Editor().ScrollPosition(), 1);
    EXPECT_EQ(dlg.findChild<QScrollBar*>("1217")->value(), 1);
    EXPECT_EQ(dlg.Editor().Table().Red(151), after.Red(150));
    dlg.DestroyWindow();
}

TEST_F(CDlgColorTblTest, CsvSaveAndErrors)
{
    testenv::TempDir dir;
    std::string status;
    CDlgColorTbl dlg(doc);
    dlg.SetLinks(editortest::OnStatus([&](const std::string& s) { status = s; }));
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());

    const std::string path = (dir / "mine.csv").string();
    FileDialogRequest asked;
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked = r;
        return std::optional<std::string>(path);
    });
    dlg.findChild<QPushButton*>("1232")->click();
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.defaultName, "NewColorTable.csv");
    EXPECT_EQ(asked.defaultExtension, "csv");
    EXPECT_EQ(asked.filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    EXPECT_EQ(status, "file saved : " + path);
    ColorTable back{};
    ASSERT_EQ(ColorTableFile::Read(path, back), 256);
    EXPECT_EQ(back, dlg.Editor().Table());
    const std::string bytes = testenv::ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 11), "0,255,0\r\n1,");

    status.clear();
    const std::string bad = (dir / "no" / "such" / "x.csv").string();
    EXPECT_FALSE(dlg.WriteColorTableCsv(bad));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0563]: File Open Error" + bad);
    EXPECT_TRUE(status.empty());

    // Cancel writes nothing.
    SetFileDialogHandler([](const FileDialogRequest&) { return std::optional<std::string>(); });
    dlg.findChild<QPushButton*>("1232")->click();
    EXPECT_EQ(messages.Messages().size(), 1u);
    SetFileDialogHandler(previous);
    dlg.DestroyWindow();
}

TEST_F(CDlgColorTblTest, BmpOfThePreview)
{
    // The oracle test (test_color_editor_bmp.py) names the folder; alone the
    // test uses a temporary one.
    testenv::TempDir temp;
    const char* oracle = std::getenv("QV_EDITOR_BMP_DIR");
    const std::filesystem::path dir = oracle ? std::filesystem::path(oracle) : temp.Path();

    data->m_info.cursorCount = 0;  // no cursor: the name takes cursor 1
    std::string status;
    CDlgColorTbl dlg(doc);
    dlg.SetLinks(editortest::OnStatus([&](const std::string& s) { status = s; }));
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.DefaultBmpName(), "/tmp/editortest/tbl-1frm.bmp");
    // Stretch so that the saved colours are the edited ones.
    Mouse(&dlg, QEvent::MouseButtonPress, QPoint(100, 410));
    Mouse(&dlg, QEvent::MouseMove, QPoint(180, 410));
    Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(180, 410));

    const std::string path = (dir / "preview.bmp").string();
    std::string asked;
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked = r.defaultName;
        return std::optional<std::string>(path);
    });
    dlg.findChild<QPushButton*>("1243")->click();
    SetFileDialogHandler(previous);
    EXPECT_EQ(asked, "/tmp/editortest/tbl-1frm.bmp");
    EXPECT_EQ(status, "file saved : " + path);

    const DibBuffer& bmp = data->m_previewImage->GetBitmap();
    ASSERT_EQ(bmp.Width(), 16);
    ASSERT_EQ(bmp.Height(), 12);
    const std::string file = testenv::ReadFile(path);
    const std::size_t s = DibBuffer::StrideFor(16) * 12;
    ASSERT_EQ(file.size(), s + 54);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // The expected pixels, top row first, R G B, and the edited table.
    std::ofstream raw(dir / "preview.rgb", std::ios::binary);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* px = bmp.Pixel(x, 11 - y);
            raw.put(char(px[2])).put(char(px[1])).put(char(px[0]));
        }
    std::ofstream table(dir / "table.rgb", std::ios::binary);
    const ColorTable& t = dlg.Editor().Table();
    for (int i = 0; i < 256; ++i)
        table.put(char(t.Red(i))).put(char(t.Green(i))).put(char(t.Blue(i)));

    const std::string bad = (dir / "missing" / "x.bmp").string();
    EXPECT_FALSE(dlg.WriteImageBmp(bad));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0564]: File Open Error" + bad);
    dlg.DestroyWindow();
}

TEST_F(CDlgColorTblTest, LetsGoOfADeletedMeasurement)
{
    editortest::OwnerProbe owner(doc);
    CDlgColorTbl dlg(doc);
    dlg.SetOwner(owner.Id());
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    CRmData* other = doc.AppendData(std::make_unique<CRmData>());
    doc.DestroyData(other);  // not its measurement: nothing happens
    EXPECT_EQ(dlg.GetData(), data);
    EXPECT_EQ(owner.Count(WM_COLOR_TABLE_EDIT_CLOSED), 0);
    // Heard after the window, while the measurement still exists.
    bool previewKept = true;
    auto heard =
        doc.OnDataRemoval([&](CRmData* d, view::DataId) { previewKept = bool(d->m_previewImage); });
    DeleteData();
    EXPECT_EQ(dlg.GetData(), nullptr);
    EXPECT_FALSE(previewKept);
    EXPECT_EQ(owner.Count(WM_COLOR_TABLE_EDIT_CLOSED), 1);
    // The view then destroys the window; the save buttons do nothing now.
    dlg.OnColorSaveCsv();
    dlg.OnImageSaveBmp();
    dlg.Refresh();
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsOpen());
}

}  // namespace
