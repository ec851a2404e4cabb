// The averaging window offscreen: adding files of the chosen kind, the wave
// points of the first file, unticking, the preview average and "Exec".
#include "derive/gui/CDlgAveraging.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(CDlgAveraging, AddUntickAndExec)
{
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
    app.SetProfile(
        std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
    CTarqoApp::SetInstanceForTesting(&app);
    app.GetProfile().WriteInt("Tarqo", "AveDataKind", 3);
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

        // "Refer" takes the chosen name and remembers it.
        const std::string out = (dir / "avg.gsd").string();
        {
            filedialog::ScopedFileAnswers answer({(dir / "avg").string()});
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
    CTarqoApp::SetInstanceForTesting(nullptr);
}
