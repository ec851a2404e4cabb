// The averaging window offscreen: adding files of the chosen kind, the wave
// points of the first file, unticking, the preview average, "Exec" and
// dragging a wave point on the first recording's image.
#include "derive/gui/CDlgAveraging.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "support/TinyAveraging.h"
#include "platform/TextFile.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

// An application object on its own profile, with the averaging window's
// file kind set to 3, for the test's lifetime.
class CDlgAveragingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        app.GetProfile().WriteInt("Tarqo", "AveDataKind", 3);
    }
    void TearDown() override { CTarqoApp::SetInstanceForTesting(nullptr); }

    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
};

TEST_F(CDlgAveragingTest, AddUntickAndExec)
{
    msg::ScopedMessageCapture messages;
    std::string status;
    CTarqoDoc doc;
    doc.SetStatusTextHandler([&](const std::string& s) { status = s; });

    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        derivefx::DataShape s;
        s.width = 40;
        s.height = 20;
        s.frames = 5 + i;
        s.averaging = 4;
        s.value = [i](int k, int x, int) { return std::int16_t(k < 0 ? 1000 : 10 * i + k + x); };
        auto d = derivefx::Make(s);
        std::string p = (dir / ("r" + std::to_string(i) + ".gsd")).string();
        ASSERT_EQ(d->SaveGsd(p, 1), 1);
        paths.push_back(p);
    }
    {
        CDlgAveraging dlg(&doc);
        EXPECT_EQ(dlg.findChild<QComboBox*>("1193")->currentIndex(), 3);
        // The note reads with one ampersand, as the label draws it.
        QStringList labels;
        for (const QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains("** Attention **\nYou can not get a right result, when the size & "
                                    "averaging times of all the data aren't equal."))
            << labels.join('|').toStdString();
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1001")->text().toStdString(),
                  (root.Root() / "root" / "average.gsd").string());
        dlg.AddFiles(paths);
        ASSERT_EQ(dlg.Entries().size(), 3u);
        EXPECT_EQ(dlg.m_points[0], QPoint(10, 10));  // beside the centre of the first ROI
        EXPECT_EQ(dlg.m_points[1], QPoint(30, 10));
        EXPECT_EQ(dlg.findChild<QTreeWidget*>("1044")->topLevelItem(0)->text(1), "(40,20)");
        dlg.SetTicked(2, false);
        EXPECT_FALSE(dlg.Entries()[2].ticked);
        dlg.OnAveragePreview();
        EXPECT_TRUE(dlg.m_averageShown);
        dlg.SetTicked(2, true);  // a tick change removes the average lines
        EXPECT_FALSE(dlg.m_averageShown);
        dlg.SetTicked(2, false);

        // "Refer" takes the chosen name, as its .gsd is named (".gsd"
        // appended under any entry), and remembers it.
        const std::string out = (dir / "avg.run2.gsd").string();
        {
            const filedialog::ScopedFileAnswers answer =
                filedialog::ScopedFileAnswers::Chosen({filedialog::Answer{(dir / "avg.run2").string(), "*.*", {}}});
            dlg.OnRefer();
            ASSERT_EQ(answer.Requests().size(), 1u);
            EXPECT_EQ(answer.Requests()[0].defaultExtension, "gsd");
        }
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1001")->text().toStdString(), out);
        EXPECT_EQ(app.GetProfile().GetString("Tarqo", "AveOutDir", ""), out);
        dlg.OnExec();
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Success Averaging File"});
        EXPECT_EQ(status, "file saved : " + out);
        CRmData r(out);
        r.m_info.mappingName = derivefx::UniqueMappingName("avgui");
        ASSERT_EQ(r.Load(0), 0);
        EXPECT_FLOAT_EQ(r.m_geometry.averaging, 8.0f);  // two ticked recordings
        EXPECT_EQ(r.m_frames[3 * 800 + 7], (0 + 3 + 7) + (10 + 3 + 7));

        // Changing the kind empties the list.
        dlg.findChild<QComboBox*>("1193")->setCurrentIndex(0);
        emit dlg.findChild<QComboBox*>("1193")->activated(0);
        EXPECT_TRUE(dlg.Entries().empty());
    }
}

// "Add" asks through the dialog seam for several files of the chosen kind and
// lists what was chosen.
TEST_F(CDlgAveragingTest, AddAsksForSeveralFilesOfTheKind)
{
    msg::ScopedMessageCapture messages;
    CTarqoDoc doc;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        derivefx::DataShape s;
        s.width = 40;
        s.height = 20;
        s.frames = 5;
        auto d = derivefx::Make(s);
        paths.push_back((dir / ("a" + std::to_string(i) + ".gsd")).string());
        ASSERT_EQ(d->SaveGsd(paths.back(), 1), 1);
    }
    CDlgAveraging dlg(&doc);
    const auto answers = filedialog::ScopedFileAnswers::Chosen({filedialog::Answer{{}, {}, paths}});
    dlg.findChild<QPushButton*>("1003")->click();
    ASSERT_EQ(answers.Requests().size(), 1u);
    const filedialog::FileRequest& r = answers.Requests()[0];
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.multiple);
    EXPECT_EQ(r.defaultExtension, "gsd");
    EXPECT_EQ(r.filter, "gsd files(*.gsd)|*.gsd|All Files(*.*)|*.*||");
    ASSERT_EQ(dlg.Entries().size(), 2u);
    EXPECT_EQ(dlg.Entries()[1].path, paths[1]);
}

// Dragging a wave marker over the first recording's image moves that wave's
// point while the button is held and every recording's wave on release; a
// press beside the markers or outside the image drags nothing.
TEST_F(CDlgAveragingTest, DragWavePoint)
{
    msg::ScopedMessageCapture messages;

    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        derivefx::DataShape s;
        s.width = 40;
        s.height = 20;
        s.frames = 6;
        s.value = [i](int k, int x, int y) {
            return std::int16_t(k < 0 ? 1000 : 10 * i + k * (x + y));
        };
        std::string p = (dir / ("d" + std::to_string(i) + ".gsd")).string();
        ASSERT_EQ(derivefx::Make(s)->SaveGsd(p, 1), 1);
        paths.push_back(p);
    }
    {
        CDlgAveraging dlg;
        dlg.AddFiles(paths);
        ASSERT_EQ(dlg.Entries().size(), 2u);
        CRmData& m0 = *dlg.Entries()[0].data;
        const int zoom = m0.GetZoom();  // the recording's own zoom, 2
        ASSERT_EQ(zoom, 2);
        const QPoint image = dlg.PreviewOrigin() + m0.GetImageRect().topLeft();
        // The window point over a pixel (its upper-left screen pixel + 1).
        auto at = [&](QPoint pixel) { return image + pixel * zoom + QPoint(1, 1); };
        auto wavePoints = [&](int j) {
            std::vector<QPoint> points;
            for (const auto& e : dlg.Entries()) points.push_back(e.data->m_waves[j]->GetPoint());
            return points;
        };
        dlg.OnAveragePreview();
        ASSERT_TRUE(dlg.m_averageShown);
        const QImage before = dlg.Preview();

        // Beside both markers (10,10) and (30,10), and outside the image.
        for (QPoint press : {at(QPoint(20, 2)), at(QPoint(-30, 10)), at(QPoint(30, 40))}) {
            guitest::Mouse(&dlg, QEvent::MouseButtonPress, press);
            guitest::Mouse(&dlg, QEvent::MouseMove, at(QPoint(5, 5)));
            guitest::Mouse(&dlg, QEvent::MouseButtonRelease, at(QPoint(5, 5)));
            EXPECT_EQ(dlg.m_points[0], QPoint(10, 10));
            EXPECT_EQ(dlg.m_points[1], QPoint(30, 10));
            EXPECT_EQ(wavePoints(0), (std::vector<QPoint>{{10, 10}, {10, 10}}));
        }
        EXPECT_TRUE(dlg.m_averageShown);

        // Second marker: the first recording's wave follows the cursor, the
        // window's point and the other recording's wave wait for the release.
        guitest::Mouse(&dlg, QEvent::MouseButtonPress, at(QPoint(30, 10)));
        guitest::Mouse(&dlg, QEvent::MouseMove, at(QPoint(35, 15)));
        EXPECT_EQ(wavePoints(1), (std::vector<QPoint>{{35, 15}, {30, 10}}));
        EXPECT_EQ(dlg.m_points[1], QPoint(30, 10));
        EXPECT_FALSE(dlg.m_averageShown);
        guitest::Mouse(&dlg, QEvent::MouseMove, at(QPoint(60, 15)));  // outside: ignored
        EXPECT_EQ(wavePoints(1)[0], QPoint(35, 15));
        guitest::Mouse(&dlg, QEvent::MouseButtonRelease, at(QPoint(36, 16)));
        EXPECT_EQ(dlg.m_points[1], QPoint(36, 16));
        EXPECT_EQ(dlg.m_points[0], QPoint(10, 10));
        EXPECT_EQ(wavePoints(1), (std::vector<QPoint>{{36, 16}, {36, 16}}));
        EXPECT_EQ(wavePoints(0), (std::vector<QPoint>{{10, 10}, {10, 10}}));
        EXPECT_NE(dlg.Preview(), before);  // redrawn with the new waves
        // The average of the new point: frame k holds 10 * i + k * (36 + 16),
        // the two recordings averaged, less frame 0.
        dlg.OnAveragePreview();
        ASSERT_GE(dlg.m_average[1].size(), 6u);
        EXPECT_EQ(dlg.m_average[1][5] - dlg.m_average[1][0], 5 * 52);

        // A drag released outside the image keeps the last pixel reached.
        guitest::Mouse(&dlg, QEvent::MouseButtonPress, at(QPoint(10, 10)));
        guitest::Mouse(&dlg, QEvent::MouseMove, at(QPoint(2, 3)));
        guitest::Mouse(&dlg, QEvent::MouseButtonRelease, at(QPoint(-20, 3)));
        EXPECT_EQ(dlg.m_points[0], QPoint(2, 3));
        EXPECT_EQ(wavePoints(0), (std::vector<QPoint>{{2, 3}, {2, 3}}));
        // Nothing is dragged after the release.
        guitest::Mouse(&dlg, QEvent::MouseMove, at(QPoint(20, 5)));
        EXPECT_EQ(wavePoints(0)[0], QPoint(2, 3));
    }
}

// A tiny averaging (1e-30, which the loader takes) makes the waves' values
// about 1e31 from frame 2 on. The second recording's waves shifted by the
// personal mark (magenta) and the average lines (red) saturate at the end of
// int32 their sign gives, so they leave their zero lines (rows 350 and 470)
// downwards, as smaller values of the same sign do. A conversion beyond
// int32 gave INT_MIN, and the lines were drawn upwards across the preview.
TEST_F(CDlgAveragingTest, ValuesOfATinyAveragingAreDrawnOnTheirSide)
{
    for (const auto& c : testenv::kTinyAveragingCases) {
        SCOPED_TRACE(c.what);
        msg::ScopedMessageCapture messages;
        std::vector<std::string> paths;
        for (int i = 0; i < 2; ++i) {
            derivefx::DataShape s;
            s.width = 40;
            s.height = 20;
            s.frames = 30;
            s.averaging = c.averaging;
            s.value = [&](int k, int, int) { return std::int16_t(k < 0 ? 1000 : k < 2 ? 0 : c.value); };
            auto d = derivefx::Make(s);
            d->m_info.inverse = 0;
            d->m_info.waveSize = 400;
            // The second recording's waves are drawn 3 frames later by their
            // marks: apart from the average's line.
            d->m_geometry.personalMarkFrame = 3 * (1 - i);
            std::string p = (dir / ("t" + std::to_string(i) + ".gsd")).string();
            ASSERT_EQ(d->SaveGsd(p, 1), 1);
            paths.push_back(p);
        }
        CDlgAveraging dlg;
        dlg.AddFiles(paths);
        ASSERT_EQ(dlg.Entries().size(), 2u);
        dlg.findChild<QCheckBox*>("1412")->setChecked(true);
        dlg.OnAveragePreview();
        ASSERT_TRUE(dlg.m_averageShown);
        const QImage preview = dlg.Preview().convertToFormat(QImage::Format_RGB32);
        // Rows 200 .. 345, above both zero lines, and the rows below the
        // second one.
        int magentaAbove = 0, redAbove = 0, magentaBelow = 0, redBelow = 0;
        for (int x = 10; x <= 410; ++x)
            for (int y = 200; y < preview.height(); ++y) {
                const QRgb p = preview.pixel(x, y) & 0xFFFFFFu;
                const bool above = y < 346, below = y > 474;
                magentaAbove += p == 0xFF00FFu && above;
                redAbove += p == 0xFF0000u && above;
                magentaBelow += p == 0xFF00FFu && below;
                redBelow += p == 0xFF0000u && below;
            }
        EXPECT_EQ(magentaAbove, 0);
        EXPECT_EQ(redAbove, 0);
        EXPECT_GT(magentaBelow, 20);
        EXPECT_GT(redBelow, 20);
    }
}

TEST_F(CDlgAveragingTest, HelpOpensTheProgramsHelp)
{
    CTarqoDoc doc;
    int opened = 0;
    doc.Commands().Add(ID_HELP, [&opened] { ++opened; });
    CDlgAveraging dlg(&doc);
    auto* help = dlg.findChild<QPushButton*>("57670");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(CDlgAveragingTest, WavesAtTheOpeningGainStayInTheirBoxes)
{
    // Two recordings whose samples step from 0 to 3000 on a background of
    // 1000 (a change of 300 %): at the opening wave gain their curves reach
    // far beyond the 100-pixel boxes at rows 300 and 420.
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        derivefx::DataShape s;
        s.width = 40;
        s.height = 20;
        s.frames = 30;
        s.value = [i](int k, int, int) {
            return std::int16_t(k < 0 ? 1000 : k < 5 + i ? 0 : (k % 2 ? 3000 : -3000));
        };
        auto d = derivefx::Make(s);
        d->m_geometry.personalMarkFrame = std::uint16_t(2 + i);
        std::string p = (dir / ("g" + std::to_string(i) + ".gsd")).string();
        ASSERT_EQ(d->SaveGsd(p, 1), 1);
        paths.push_back(p);
    }
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "use personal mark" : "no personal mark");
        CDlgAveraging dlg;
        dlg.AddFiles(paths);
        ASSERT_EQ(dlg.Entries().size(), 2u);
        dlg.findChild<QCheckBox*>("1412")->setChecked(mark);
        dlg.findChild<QPushButton*>("1237")->click();
        ASSERT_TRUE(dlg.m_averageShown);
        const QImage preview = dlg.Preview().convertToFormat(QImage::Format_RGB32);
        // Between the two boxes and below the second one nothing is drawn;
        // inside the boxes the curves are.
        int outside = 0, inside = 0;
        for (int y = 200; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x) {
                const bool drawn = (preview.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
                const bool inBox = (y >= 300 && y <= 400) || (y >= 420 && y <= 520);
                (inBox ? inside : outside) += drawn;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 200);
    }
}

// The gain bars, clicked as a user clicks them: a line within the range, a
// page of 10 only where the page stays inside (up above 10, down below 36 for
// the wave gain and below 45 for the monitor gain), else the bar stays; the
// texts follow the bar.
TEST_F(CDlgAveragingTest, GainBarsPageOnlyWhereThePageStaysInside)
{
    CDlgAveraging dlg;
    dlg.show();
    ASSERT_TRUE(guitest::WaitFor([&] { return dlg.isVisible(); }));
    auto* waveBar = dlg.findChild<QScrollBar*>("1281");
    auto* monBar = dlg.findChild<QScrollBar*>("1282");
    auto* waveText = dlg.findChild<QLabel*>("1284");
    auto* monText = dlg.findChild<QLabel*>("1283");
    ASSERT_TRUE(waveBar && monBar && waveText && monText);
    const struct {
        QScrollBar* bar;
        int start;
        QStyle::SubControl click;
        int end;
    } cases[] = {
        {waveBar, 10, QStyle::SC_ScrollBarSubPage, 10}, {waveBar, 11, QStyle::SC_ScrollBarSubPage, 1},
        {waveBar, 36, QStyle::SC_ScrollBarAddPage, 36}, {waveBar, 35, QStyle::SC_ScrollBarAddPage, 45},
        {waveBar, 46, QStyle::SC_ScrollBarAddLine, 46}, {waveBar, 45, QStyle::SC_ScrollBarAddLine, 46},
        {waveBar, 0, QStyle::SC_ScrollBarSubLine, 0},   {waveBar, 1, QStyle::SC_ScrollBarSubLine, 0},
        {monBar, 45, QStyle::SC_ScrollBarAddPage, 45},  {monBar, 44, QStyle::SC_ScrollBarAddPage, 54},
        {monBar, 5, QStyle::SC_ScrollBarSubPage, 5},    {monBar, 55, QStyle::SC_ScrollBarAddLine, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bar == waveBar ? "wave gain" : "monitor gain") + " from " +
                     std::to_string(c.start) + " to " + std::to_string(c.end));
        c.bar->setValue(c.start);
        const QRect part = guitest::ScrollBarPart(*c.bar, c.click);
        ASSERT_FALSE(part.isEmpty());
        guitest::ClickAt(c.bar, part.center());
        EXPECT_EQ(c.bar->value(), c.end);
        if (c.bar == waveBar) {
            EXPECT_EQ(dlg.m_waveGain, GetWaveGainForPos(c.end));
            EXPECT_EQ(waveText->text().toStdString(), text::FormatC("%3d", GetWaveGainForPos(c.end)));
        } else {
            EXPECT_EQ(dlg.m_monitorGain, GetMonitorGainForPos(c.end));
            EXPECT_EQ(monText->text().toStdString(), text::FormatC("%.1f", GetMonitorGainForPos(c.end) / 10.0));
        }
    }
}

// A click into the file list, on a name as on the free space below the
// entries, removes the red average lines once it has been handled; the ticks
// stay as they were.
TEST_F(CDlgAveragingTest, AClickIntoTheListRemovesTheAverageLines)
{
    msg::ScopedMessageCapture messages;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        derivefx::DataShape s;
        s.width = 40;
        s.height = 20;
        s.frames = 12;
        s.value = [i](int k, int x, int) { return std::int16_t(k < 0 ? 1000 : 40 * k + 10 * i + x); };
        std::string p = (dir / ("c" + std::to_string(i) + ".gsd")).string();
        ASSERT_EQ(derivefx::Make(s)->SaveGsd(p, 1), 1);
        paths.push_back(p);
    }
    CDlgAveraging dlg;
    dlg.show();
    ASSERT_TRUE(guitest::WaitFor([&] { return dlg.isVisible(); }));
    dlg.AddFiles(paths);
    ASSERT_EQ(dlg.Entries().size(), 2u);
    auto* list = dlg.findChild<QTreeWidget*>("1044");
    ASSERT_TRUE(list);
    const auto redPixels = [&] {
        const QImage preview = dlg.Preview().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x) red += (preview.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
        return red;
    };
    const QRect firstName = list->visualItemRect(list->topLevelItem(0));
    const struct {
        const char* where;
        QPoint at;
    } clicks[] = {
        {"the first entry's size", QPoint(list->header()->sectionPosition(1) + 10, firstName.center().y())},
        {"below the entries", QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4)},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        dlg.OnAveragePreview();
        ASSERT_TRUE(dlg.m_averageShown);
        ASSERT_GT(redPixels(), 0);
        guitest::ClickAt(list->viewport(), c.at);
        QApplication::processEvents();
        EXPECT_FALSE(dlg.m_averageShown);
        EXPECT_EQ(redPixels(), 0);
        EXPECT_TRUE(dlg.Entries()[0].ticked);
        EXPECT_TRUE(dlg.Entries()[1].ticked);
    }
}
