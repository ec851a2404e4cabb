// The averaging window offscreen: adding files of the chosen kind, the wave
// points of the first file, unticking, the preview average, "Exec" and
// dragging a wave point on the first recording's image.
#include "derive/gui/CDlgAveraging.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/GuiInput.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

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
        const QPoint image = CDlgAveraging::PreviewOrigin() + m0.GetImageRect().topLeft();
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
