// "File Header Information" and "Set Range of AVI/TIFF File".
#include "data/gui/CDlgAVISetRange.h"
#include "data/gui/CDlgInformation.h"

#include "data/CRmData.h"
#include "data/DataDialogs.h"
#include "data/gui/QtDataDialogs.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

TEST(CDlgInformation, ListsTheMeasurementAndItsHeader)
{
    testenv::TempDir dir;
    // The header text lies beside the measurement under the same base name, clip.axt for clip.avi.
    // Byte 0xB5 is outside ASCII and must come out as the Latin-1 character, hence fromLatin1 in
    // the expected list.
    testenv::WriteFile(dir / "clip.axt", "Sampling Time: 33.33\r\nrig \xb5-2\r\n");
    CRmData d((dir / "clip.avi").string());
    d.m_state = DATA_STATE_FILE;
    d.m_geometry.width = 34, d.m_geometry.height = 24;
    d.m_geometry.roiWidth = 34, d.m_geometry.roiHeight = 24;
    d.m_geometry.samplingTime = 33.33f, d.m_geometry.frameCount = 12;
    d.m_geometry.averaging = 1;

    CDlgInformation dlg;
    EXPECT_EQ(dlg.windowTitle(), "File Header Information");
    // The dialog reads the measurement through this pointer, so it must be set before Prepare()
    // builds the list.
    dlg.m_data = &d;
    dlg.Prepare();
    QStringList items;
    for (int i = 0; i < dlg.List()->count(); ++i) items << dlg.List()->item(i)->text();
    // Geometry lines come first, then a rule of 34 '=' signs, then the header text line by line
    // without its CR LF.
    EXPECT_EQ(items, (QStringList{"Data Size  = (34 x 24)", "Image Size = (34 x 24)",
                                  "SamplingTime = 33.33 msec", "FrameNum = 12", "Average = 1.00",
                                  QString(34, '='), "Sampling Time: 33.33",
                                  QString::fromLatin1("rig \xb5-2")}));

    // Without a measurement the list is empty; OK closes.
    dlg.m_data = nullptr;
    // exec() blocks, so the check is queued beforehand and runs once the modal event loop is up.
    // The list held eight items from Prepare() above; finding none shows that exec() builds it
    // anew.
    QTimer::singleShot(0, [] {
        auto* open = qobject_cast<CDlgInformation*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->List()->count(), 0);
        open->accept();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

TEST(CDlgAVISetRange, ShowsTheRangeAndStoresEachNumberTyped)
{
    // Each number is judged by itself: in the second row "abc" keeps start 0 and the empty text
    // keeps step 1, while "50" still replaces end 99.
    const struct {
        const char *start, *end, *step;
        bool ok;
        int wantStart, wantEnd, wantStep;
        bool wantAnswer;
    } cases[] = {
        {"10", "100", "3", true, 10, 100, 3, true},
        {"abc", "50", "", true, 0, 50, 1, true},  // texts that are no number keep the value
        {"5", "6", "7", false, 0, 99, 1, false},  // Cancel stores nothing
    };
    QtDataDialogs dialogs;
    // AskFrameRange forwards to the function set here, so the test covers the route from the
    // dialog interface to the Qt dialog.
    dialogs.SetFrameRangeDialog(&CDlgAVISetRange::Ask);
    for (const auto& c : cases) {
        FrameRangeRequest r;
        r.frameCount = 100, r.startFrame = 0, r.endFrame = 99, r.step = 1;
        // Capturing c by reference works because AskFrameRange returns only after the dialog
        // closes, within the same pass of the loop.
        QTimer::singleShot(0, [&c] {
            auto* dlg = qobject_cast<CDlgAVISetRange*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Set Range of AVI/TIFF File");
            EXPECT_EQ(dlg->MaximumLabel()->text(), "MaxFrm=100");
            EXPECT_EQ(dlg->StartEdit()->text(), "0");
            EXPECT_EQ(dlg->EndEdit()->text(), "99");
            EXPECT_EQ(dlg->StepEdit()->text(), "1");
            dlg->StartEdit()->setText(c.start);
            dlg->EndEdit()->setText(c.end);
            dlg->StepEdit()->setText(c.step);
            if (c.ok)
                dlg->accept();
            else
                dlg->reject();
        });
        EXPECT_EQ(dialogs.AskFrameRange(r), c.wantAnswer);
        // The request carries both the opening values and the answer; after Cancel it still holds
        // 0, 99 and 1.
        EXPECT_EQ(r.startFrame, c.wantStart);
        EXPECT_EQ(r.endFrame, c.wantEnd);
        EXPECT_EQ(r.step, c.wantStep);
    }
}
