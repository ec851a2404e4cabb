// The modeless windows of the derivations: the step window's settings,
// target list and create request, and the pixel replacement window's working
// copy, replacement, undo and hand-over.
#include "derive/gui/CDlgExtraction.h"
#include "derive/gui/CDlgReplacePixValue.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "support/TinyAveraging.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

class DeriveWindows : public ::testing::Test {
protected:
    DeriveWindows()
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        derive::SetAddDataHook([this](std::unique_ptr<CRmData> d) {
            added.push_back(d.get());
            doc.AppendData(std::move(d));
        });
        DataShape s;
        s.frames = 23;
        s.roiX = 1;
        s.roiY = 1;
        s.roiWidth = 7;
        s.roiHeight = 5;
        source = doc.AppendData(Make(s));
        doc.SetCurrentData(source);
    }
    ~DeriveWindows() override
    {
        derive::SetAddDataHook(nullptr);
        CTarqoApp::SetInstanceForTesting(nullptr);
    }

    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
    CTarqoDoc doc;
    CRmData* source = nullptr;
    std::vector<CRmData*> added;
    msg::ScopedMessageCapture messages;
};

}  // namespace

TEST_F(DeriveWindows, StepWindowCreatesFromItsTargetAndStoresItsSettings)
{
    CDlgExtraction w(doc, nullptr, derive::EXTRACT_MODE_TOGETHER);
    doc.SetMessageHandler(WM_EXTRACTION_CREATE, [&](const view::PrivateMessage&) {
        derive::OnExtractionCreate(doc, w);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.windowTitle(), "Together by step num");
    auto* targets = w.findChild<QComboBox*>("1644");
    ASSERT_EQ(targets->count(), 1);
    EXPECT_EQ(targets->currentText(), "X");

    w.findChild<QCheckBox*>("1428")->setChecked(true);
    w.findChild<QLineEdit*>("1240")->setText("99");  // not below the frame count: 0
    w.findChild<QCheckBox*>("1048")->setChecked(true);
    w.findChild<QLineEdit*>("1427")->setText("19");
    w.findChild<QComboBox*>("1139")->setEditText("4");
    w.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(w.findChild<QLineEdit*>("1240")->text(), "0");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X_Together4");
    EXPECT_EQ(added[0]->GetFrameCount(), 5);
    EXPECT_EQ(doc.GetCurrentData(), source);  // the window's source is current again
    platform::Profile& p = app.GetProfile();
    EXPECT_EQ(p.GetInt("FrmCompress", "StepFrm", 0), 4);
    EXPECT_EQ(p.GetInt("FrmCompress", "EndFrm", 0), 19);
    EXPECT_EQ(p.GetInt("FrmCompress", "CheckStart", 0), 1);

    // A step that is not a number creates nothing and writes nothing.
    p.WriteInt("FrmCompress", "StepFrm", 77);
    w.findChild<QComboBox*>("1139")->setEditText("abc");
    w.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(p.GetInt("FrmCompress", "StepFrm", 0), 77);

    // Step 0 is refused before the sequence.
    w.findChild<QComboBox*>("1139")->setEditText("0");
    w.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[RM 0368]: Step num must be 1 or more!"});

    // The list follows the data list; the new measurement can be chosen.
    w.FillTargetDataList();
    w.findChild<QPushButton*>("1339")->click();
    EXPECT_EQ(targets->count(), 2);
    w.OnCloseButton();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DeriveWindows, PixelWindowRepairsACopyAndHandsItOver)
{
    CDlgReplacePixValue w(doc, nullptr);
    doc.SetMessageHandler(WM_REPLACE_PIX_DATA_ADDED, [&](const view::PrivateMessage&) {
        derive::OnReplacePixDataAdded(doc, w);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    CRmData* copy = w.WorkingCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "X_Replaced");
    EXPECT_EQ(doc.IndexOf(copy), -1);  // not in the data list while the window is open
    // The first point (7 / 2, 8 / 2) lies inside the ROI of 5 rows.
    EXPECT_EQ(w.Point(), QPoint(3, 4));

    w.SetPoint(QPoint(2, 2));
    EXPECT_EQ(w.findChild<QSpinBox*>("1169")->value(), 2);
    const auto b = w.CurveB();
    w.OnReplace();
    EXPECT_EQ(At(*copy, 5, 3, 3), b[5]);
    EXPECT_EQ(w.HistoryLines(), QStringList{"  2,   2"});
    w.SetPoint(QPoint(0, 0));
    w.OnReplace();
    EXPECT_EQ(w.HistoryLines(), (QStringList{"  0,   0", "  2,   2"}));  // sorted as text

    // Undo of (2, 2) after OK restores it from the source.
    auto* list = w.findChild<QListWidget*>("1044");
    list->setCurrentRow(1);
    messages.QueueAnswer(msg::Answer::Ok);
    w.OnUndo();
    EXPECT_EQ(messages.Messages().back(), "Point(2,2) back to the original data. Are you OK?");
    EXPECT_EQ(At(*copy, 5, 3, 3), At(*source, 5, 3, 3));
    EXPECT_EQ(w.HistoryLines(), QStringList{"  0,   0"});
    EXPECT_FALSE(w.Picture().isNull());

    // "History Save" offers the name from the export rule and writes the list.
    {
        filedialog::ScopedFileAnswers answer({(dir / "h.csv").string()});
        w.OnHistorySave();
        ASSERT_EQ(answer.Requests().size(), 1u);
        EXPECT_EQ(answer.Requests()[0].initialName, "X_Replaced-ReplacePix.csv");
    }
    EXPECT_EQ(testenv::ReadFile(dir / "h.csv"), "  0,   0\r\n");

    w.OnNewDataToCanvas();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], copy);
    EXPECT_FALSE(w.IsOpen());
}

// "History Save" of the pixel window proposes the working copy's data path
// cut before its last "." (the user's rule "original"): a source without an
// extension (itself derived) gives a copy whose path has none, and the
// suffix alone is proposed.
TEST_F(DeriveWindows, PixelWindowProposesItsHistoryFileByTheCopysPath)
{
    struct Case {
        const char* extension;  // the source's
        const char* proposed;
    } cases[] = {{".gsd", "X_Replaced-ReplacePix.csv"}, {"", "-ReplacePix.csv"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extension);
        source->m_extension = k.extension;
        CDlgReplacePixValue w(doc, nullptr);
        w.SetData(source);
        ASSERT_TRUE(w.Create());
        filedialog::ScopedFileAnswers answer({std::nullopt});
        w.findChild<QPushButton*>("1055")->click();
        ASSERT_EQ(answer.Requests().size(), 1u);
        EXPECT_EQ(answer.Requests()[0].initialName, k.proposed);
        w.OnCloseButton();
    }
}

// A tiny averaging (1e-30, which the loader takes) makes the B curve's
// positions about 1e31 from frame 2 on: they saturate at the end of int32
// their sign gives, so the curve leaves its axis (row 600) downwards to the
// foot of its panel (row 650), as a smaller value of the same sign does. A
// conversion beyond int32 gave INT_MIN, and the curve was drawn upwards.
TEST_F(DeriveWindows, PixelWindowDrawsValuesOfATinyAveragingOnTheirSide)
{
    for (const auto& c : testenv::kTinyAveragingCases) {
        SCOPED_TRACE(c.what);
        DataShape s;
        s.name = "T";
        s.width = 12;
        s.height = 10;
        s.frames = 40;
        s.averaging = c.averaging;
        s.value = [&](int k, int, int) { return std::int16_t(k < 2 ? 0 : c.value); };
        CRmData* d = doc.AppendData(Make(s));
        d->m_info.inverse = 0;
        d->m_info.waveGain = 1;
        d->m_info.waveSize = 400;
        doc.SetCurrentData(d);
        {
            CDlgReplacePixValue w(doc, nullptr);
            w.SetData(d);
            ASSERT_TRUE(w.Create());
            ASSERT_EQ(w.CurveB().size(), 40u);
            EXPECT_EQ(w.CurveB()[10], c.value);
            // Black pixels between the image's labels and the "A:" text
            // (rows 60 .. 379) and in B's panel between its caption and the
            // axis ticks (rows 556 .. 594), where only a curve drawn upwards
            // passes, and between the ticks and the panel's foot (rows
            // 606 .. 650).
            const QImage picture = w.Picture().convertToFormat(QImage::Format_RGB32);
            int above = 0, below = 0;
            for (int x = 10; x <= 410; ++x)
                for (int y = 60; y < picture.height(); ++y) {
                    if ((picture.pixel(x, y) & 0xFFFFFFu) != 0)
                        continue;
                    if ((y >= 60 && y < 380) || (y >= 556 && y <= 594))
                        ++above;
                    else if (y >= 606 && y <= 650)
                        ++below;
                }
            EXPECT_EQ(above, 0);
            EXPECT_GT(below, 20);
        }
        doc.DestroyData(d);
        doc.SetCurrentData(source);
    }
}
