// Glimsett's preview pane as its user meets it: a file double-clicked in the
// list is read and shown, or its failure is told in the viewer's own plain
// words; the picture holds the colour bar; "Auto set" on a camera recording
// keeps the waves in their boxes.
#include "viewer/gui/CGlimsettFrame.h"

#include "../ViewerFixtures.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/GuiInput.h"
#include "support/TestEnv.h"
#include "viewer/ViewerPreview.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/CGlimsettView.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace glimsett_preview_pane {

namespace fs = std::filesystem;

class GlimsettPreviewPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SharedSection::SetPrivateMemory(true);
        std::string table;
        for (int i = 0; i < 256; ++i)
            table += std::to_string(i) + ",0," + std::to_string(255 - i) + "\r\n";
        testenv::WriteFile(install.Path() / "setup" / "color.csv", table);
        folder = root.Root() / "runs";
        fs::create_directories(folder);
        viewer::WriteStartFolder(folder.string());
        viewer::WriteDataKind(6);  // ALL
    }
    void TearDown() override { platform::SharedSection::SetPrivateMemory(false); }

    // Double-clicks the row of `name` in the list, as the user chooses a file.
    void DoubleClick(CGlimsettFrame& frame, const std::string& name)
    {
        CDataView& list = *frame.DataView();
        const auto& rows = list.Model()->Rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].name != name)
                continue;
            const QPoint p = list.visualRect(list.Model()->index(int(r), 0)).center();
            guitest::Mouse(list.viewport(), QEvent::MouseButtonDblClick, p);
            return;
        }
        ADD_FAILURE() << name << " is not listed";
    }

    testenv::ScopedDataRoot root;
    testenv::ScopedInstallFolder install;
    fs::path folder;
};

// A cardiac recording as a camera gives it, 32 x 32 pixels and 1000 frames,
// on a background of 44000 to 50000 counts (above the signed 16-bit range):
// beats every 200 frames that lower the light by about 1200 counts, and
// noise of +-40 counts.
std::uint16_t CameraCounts(int page, int i)
{
    const int x = i % 32, y = i / 32;
    const double dx = x - 15.5, dy = y - 15.5;
    const double background = 44000.0 + 6000.0 * std::exp(-(dx * dx + dy * dy) / 300.0);
    const int t = ((page - 20 - (x + y) / 6) % 200 + 200) % 200;
    const double shape = t < 4 ? (t + 1) / 4.0 : t < 60 ? 1.0 - 0.15 * (t - 4) / 56.0
                                           : t < 130 ? 0.85 * (1.0 - (t - 60) / 70.0)
                                                     : 0.0;
    std::uint32_t h = std::uint32_t(page) * 73856093u ^ std::uint32_t(i) * 19349663u;
    h = h * 1103515245u + 12345u;
    const int noise = int((h >> 16) % 81) - 40;
    return std::uint16_t(background - 1200.0 * shape + noise);
}

// A 32 x 24 recording of 60 frames saved as Falvora and rmcalc save a .gsd:
// the frames dip by up to 120 counts on a flat background, and the display
// block is the main program's default one, whose colour-bar flag is the
// user's "bar=0" (no colour bar on Falvora's canvas).
void SaveGsdRecording(const fs::path& path, std::int16_t background)
{
    const int w = 32, h = 24, frames = 60;
    CRmData d(path.string());
    RmGeometry& g = d.m_geometry;
    g.width = g.roiWidth = w;
    g.height = g.roiHeight = h;
    g.frameCount = frames;
    g.valueScale = 1;
    g.averaging = 1.0f;
    g.samplingTime = 1.0f;
    d.m_info.endFrame = frames - 1;
    d.m_info.monitorGain = 10;
    d.m_info.showColorBar = 0;
    ASSERT_EQ(d.AllocateFrames(w, h, frames), 1);
    std::fill(d.m_background, d.m_background + w * h, background);
    for (int k = 0; k < frames; ++k)
        for (int p = 0; p < w * h; ++p)
            d.m_frames[std::size_t(k * w * h + p)] =
                std::int16_t(std::lround(-40 * std::sin(M_PI * k / frames) * (1 + p % 3)));
    std::string written = path.string();
    ASSERT_EQ(d.SaveGsd(written, 0), 1) << path;
}

// The colour bar in a grab of the preview: its black outline at (5, 20),
// 200 pixels high, and colours inside it.
void ExpectColourBarAt5_20(const QImage& shot)
{
    for (const QPoint p : {QPoint(5, 20), QPoint(5, 70), QPoint(5, 219), QPoint(14, 20),
                           QPoint(14, 170), QPoint(10, 20), QPoint(10, 219)})
        EXPECT_EQ(shot.pixelColor(p).name().toStdString(), "#000000") << p.x() << "," << p.y();
    EXPECT_NE(shot.pixelColor(9, 60).name().toStdString(), "#c0c0c0");
}

// The width in which a line edit shows its text: as it paints, its contents
// less its frame, its text margins and the two pixels it keeps clear on
// each side.
int TextRoom(const QLineEdit& e)
{
    QStyleOptionFrame opt;
    opt.initFrom(&e);
    opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
    const QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e);
    const QMargins m = e.textMargins();
    return r.width() - m.left() - m.right() - 4;
}

QImage GrabPreview(CGlimsettView& pane)
{
    return pane.Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace glimsett_preview_pane

using namespace glimsett_preview_pane;

TEST_F(GlimsettPreviewPane, ReaderFailuresAreToldInPlainWords)
{
    viewerfx::TiffLayout onePage;
    onePage.w = 16;
    onePage.h = 8;
    onePage.pages = 1;
    viewerfx::WriteTiff(folder / "single.tif", onePage);
    viewerfx::TiffLayout palette = onePage;
    palette.pages = 5;
    palette.photometric = 3;
    viewerfx::WriteTiff(folder / "palette.tif", palette);
    testenv::WriteFile(folder / "short.tif", "II*");
    testenv::WriteFile(folder / "notiff.tif", std::string("XY*\0\10\0\0\0", 8));
    testenv::WriteFile(folder / "short.gsd", "too short");

    struct Case {
        const char* name;
        std::string message;
    };
    const std::array<Case, 5> cases = {{
        {"single.tif", "TIFF File Error4: not multi file"},
        {"palette.tif", "Sorry! this TIFF format style can not support\n( 16-bits grayscale color only)"},
        {"short.tif", "File header cann not read"},
        {"notiff.tif", "File Format Error"},
        {"short.gsd", "Unified Form Data can not read!"},
    }};
    CGlimsettFrame frame;
    frame.show();
    for (const Case& c : cases) {
        msg::ScopedMessageCapture messages;
        DoubleClick(frame, c.name);
        EXPECT_FALSE(frame.PreviewView()->Preview().LastLoadOk()) << c.name;
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message}) << c.name;
    }

    // Files gone from the disk since the listing.
    testenv::WriteFile(folder / "gone.tif", "x");
    testenv::WriteFile(folder / "gone.gsd", "x");
    frame.DataView()->ListFolder();
    for (const char* name : {"gone.tif", "gone.gsd"}) {
        const std::string path = (folder / name).string();
        fs::remove(path);
        msg::ScopedMessageCapture messages;
        DoubleClick(frame, name);
        const std::string expected =
            std::string(name) == "gone.tif" ? " File Not Found : " + path : " File Not Found";
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{expected}) << name;
    }
}

TEST_F(GlimsettPreviewPane, PictureHoldsTheColourBarAndAutoSetKeepsTheWavesInTheirBoxes)
{
    viewerfx::TiffLayout s;
    s.w = 32;
    s.h = 32;
    s.pages = 1000;
    s.value = CameraCounts;
    viewerfx::WriteTiff(folder / "camera.tif", s);
    msg::ScopedMessageCapture messages;
    CGlimsettFrame frame;
    frame.show();
    CGlimsettView& pane = *frame.PreviewView();
    ASSERT_TRUE(pane.AutoSetBox()->isChecked());
    DoubleClick(frame, "camera.tif");
    ASSERT_TRUE(pane.Preview().LastLoadOk());
    const QImage shot = GrabPreview(pane);
    ExpectColourBarAt5_20(shot);

    // Each wave's curve, in its own colour as it shows over the grey, lies in
    // the 100-pixel box of its graph (boxes at (240, 20 + 40 k)).
    const auto& waves = pane.Preview().Data()->m_waves;
    ASSERT_EQ(waves.size(), 4u);
    const std::array<QColor, 4> colours = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0),
                                           QColor(196, 0, 196)};
    // The blue dotted frame-cursor line crosses all four boxes at the
    // frame's column: blue above the second box there is that line.
    std::vector<bool> cursorColumn(std::size_t(viewer::kPreviewWidth), false);
    for (int x = 240; x <= 440; ++x)
        for (int y = 0; y < 60; ++y)
            if (shot.pixelColor(x, y) == colours[1])
                cursorColumn[std::size_t(x)] = true;
    std::array<int, 4> inside{}, outside{};
    for (int y = 0; y < viewer::kPreviewHeight; ++y)
        for (int x = 240; x <= 440; ++x) {
            const QColor c = shot.pixelColor(x, y);
            for (int k = 0; k < 4; ++k) {
                if (c != colours[std::size_t(k)] || (k == 1 && cursorColumn[std::size_t(x)]))
                    continue;
                const int top = 20 + 40 * k;
                ++(y >= top - 1 && y <= top + 101 ? inside : outside)[std::size_t(k)];
            }
        }
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(inside[std::size_t(k)], 100) << "wave " << k + 1;
        EXPECT_EQ(outside[std::size_t(k)], 0) << "wave " << k + 1;
    }

    // The image follows the frame bar: at rest (frame 5) it differs from the
    // beat's plateau (frame 60) in most of its pixels.
    auto imageAt = [&](int frame) {
        pane.FrameBar()->setSliderPosition(frame);
        pane.FrameBar()->triggerAction(QAbstractSlider::SliderMove);
        EXPECT_EQ(pane.Preview().GetGainInfo().frame, frame);
        return pane.Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(30, 20, 32, 32);
    };
    const QImage rest = imageAt(5), beat = imageAt(60);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += rest.pixel(x, y) != beat.pixel(x, y);
    EXPECT_GT(differing, 32 * 32 / 2);
}

// "Auto set" on recordings saved by Falvora: the monitor gain it chooses is
// one of the values its edit and spin offer (1 to 100), and both show it. A
// camera's bright background makes the rule's quotient 0 (16320 / 24000), a
// dim one 204 (16320 / 80); a background of 1000 gives 20 as it is.
TEST_F(GlimsettPreviewPane, MonitorGainEditAndSpinShowTheSameValue)
{
    const struct {
        const char* name;
        std::int16_t background;
        int gain;
    } cases[] = {
        {"bright.gsd", 30000, 1},
        {"dim.gsd", 100, 100},
        {"mid.gsd", 1000, 20},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(SaveGsdRecording(folder / c.name, c.background));
    msg::ScopedMessageCapture messages;
    CGlimsettFrame frame;
    frame.show();
    CGlimsettView& pane = *frame.PreviewView();
    ASSERT_TRUE(pane.AutoSetBox()->isChecked());
    frame.DataView()->ListFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoubleClick(frame, c.name);
        ASSERT_TRUE(pane.Preview().LastLoadOk());
        EXPECT_EQ(pane.Edit(0)->text(), QString::number(c.gain));
        EXPECT_EQ(pane.Spin(0)->value(), c.gain);
        EXPECT_EQ(pane.Spin(0)->text(), pane.Edit(0)->text());
        // What a drag hands to Falvora, which takes ten times it.
        EXPECT_EQ(pane.GetGainInfo()->monitorGain, c.gain);
        EXPECT_EQ(pane.Preview().Data()->m_info.monitorGain, 10 * c.gain);
    }
}

// A .gsd keeps the main program's colour-bar flag, 0 under the user's
// default "bar=0"; the preview draws its colour bar at (5, 20) all the same:
// loaded with "Auto set" off, when "Auto set" is then ticked, and loaded
// with it on.
TEST_F(GlimsettPreviewPane, GsdPreviewDrawsTheColourBar)
{
    ASSERT_NO_FATAL_FAILURE(SaveGsdRecording(folder / "first.gsd", 1000));
    ASSERT_NO_FATAL_FAILURE(SaveGsdRecording(folder / "second.gsd", 3000));
    msg::ScopedMessageCapture messages;
    CGlimsettFrame frame;
    frame.show();
    CGlimsettView& pane = *frame.PreviewView();
    frame.DataView()->ListFolder();

    guitest::ClickAt(pane.AutoSetBox(), QPoint(8, pane.AutoSetBox()->height() / 2));
    ASSERT_FALSE(pane.AutoSetBox()->isChecked());
    DoubleClick(frame, "first.gsd");
    ASSERT_TRUE(pane.Preview().LastLoadOk());
    {
        SCOPED_TRACE("loaded with Auto set off");
        ExpectColourBarAt5_20(GrabPreview(pane));
    }
    guitest::ClickAt(pane.AutoSetBox(), QPoint(8, pane.AutoSetBox()->height() / 2));
    ASSERT_TRUE(pane.AutoSetBox()->isChecked());
    {
        SCOPED_TRACE("Auto set ticked");
        ExpectColourBarAt5_20(GrabPreview(pane));
    }
    DoubleClick(frame, "second.gsd");
    ASSERT_TRUE(pane.Preview().LastLoadOk());
    {
        SCOPED_TRACE("loaded with Auto set on");
        ExpectColourBarAt5_20(GrabPreview(pane));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// "Auto set" chooses gains and offsets of three digits; the read-only edits
// and the spins beside them show each of them whole, and the same number:
// also an offset beyond the spin's range (-10000 to 10000), which the
// spin's arrows then step into that range, edit and spin alike. A
// recording's first page is its background; the rest lie `rest` counts
// from it and dip by `dip` counts in frames 20 to 29 of every 50.
TEST_F(GlimsettPreviewPane, GainsAndOffsetsReadWholeInTheirEditsAndSpins)
{
    const struct {
        const char* name;
        int rest, dip;
        int edit;  // 1 ImgGain, 3 ImgOfset
        const char* shown;
    } cases[] = {
        {"above.tif", 117, 20, 3, "-117"},
        {"below.tif", -224, 20, 3, "224"},
        {"shallow.tif", -29, 10, 1, "297"},
        {"far.tif", 29000, 20, 3, "-29000"},  // first page 1000, the others 30000
    };
    for (const auto& c : cases) {
        viewerfx::TiffLayout s;
        s.w = 32;
        s.h = 32;
        s.pages = 100;
        const int rest = c.rest, dip = c.dip;
        s.value = [rest, dip](int page, int) {
            const int t = page % 50;
            return std::uint16_t(page == 0 ? 1000 : 1000 + rest - (t >= 20 && t < 30 ? dip : 0));
        };
        viewerfx::WriteTiff(folder / c.name, s);
    }
    msg::ScopedMessageCapture messages;
    CGlimsettFrame frame;
    frame.show();
    CGlimsettView& pane = *frame.PreviewView();
    ASSERT_TRUE(pane.AutoSetBox()->isChecked());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoubleClick(frame, c.name);
        ASSERT_TRUE(pane.Preview().LastLoadOk());
        EXPECT_EQ(pane.Edit(c.edit)->text(), c.shown);
        // Every value offered: read-only in its edit and its spin, the same
        // in both, and each wide enough for it and for the ends of the
        // spin's range.
        for (int k = 0; k < 4; ++k) {
            const QLineEdit& edit = *pane.Edit(k);
            const QSpinBox& spin = *pane.Spin(k);
            EXPECT_TRUE(edit.isReadOnly()) << k;
            EXPECT_FALSE(spin.isEnabled()) << k;
            const QLineEdit* field = spin.findChild<const QLineEdit*>();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), edit.text()) << k;
            for (const QLineEdit* shown : {&edit, field})
                for (const QString& t : {shown->text(), QString::number(spin.minimum()),
                                         QString::number(spin.maximum())})
                    EXPECT_LE(shown->fontMetrics().horizontalAdvance(t), TextRoom(*shown))
                        << k << (shown == field ? " spin" : " edit") << ": \"" << t.toStdString()
                        << "\"";
        }
    }
    // With "Auto set" off the offset's down arrow, at the end of the range,
    // changes nothing, and its up arrow steps from that end; edit and spin
    // show the same number throughout.
    guitest::ClickAt(pane.AutoSetBox(), QPoint(8, pane.AutoSetBox()->height() / 2));
    ASSERT_FALSE(pane.AutoSetBox()->isChecked());
    QSpinBox& offset = *pane.Spin(3);
    ASSERT_TRUE(offset.isEnabled());
    EXPECT_EQ(offset.findChild<const QLineEdit*>()->text(), "-29000");
    offset.setFocus();
    guitest::KeyTo(&offset, Qt::Key_Down);
    EXPECT_EQ(pane.Edit(3)->text(), "-29000");
    EXPECT_EQ(offset.findChild<const QLineEdit*>()->text(), "-29000");
    guitest::KeyTo(&offset, Qt::Key_Up);
    EXPECT_EQ(pane.Edit(3)->text(), "-9999");
    EXPECT_EQ(offset.findChild<const QLineEdit*>()->text(), "-9999");
    EXPECT_EQ(pane.GetGainInfo()->imageOffset, -9999);
    EXPECT_TRUE(messages.Messages().empty());
}
