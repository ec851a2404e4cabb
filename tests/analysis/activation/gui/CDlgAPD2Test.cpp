// The multi-beat APD window offscreen: the command, the tables against the
// core, the map window's title, spinners and cursor drag, the panel drag,
// the region of interest and its end on reload, the sliders and the files;
// the instruction labels.
#include "ActivationFixture.h"

#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/gui/ActivationWindows.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgAPD2Map.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "support/FailingAllocation.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/PanelChecks.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using guitest::Mouse;

// Upward beats every 40 frames from frame 10: a rise of 2 frames to 300, a
// plateau of 8 + (x + y) % 3 frames, a fall of 30 per frame; the last
// column never rises (mask 0).
int Beat(int k, int x, int y)
{
    if (x == 11)
        return -500;
    if (k < 10)
        return 20;
    const int p = (k - 10) % 40, plateau = 8 + (x + y) % 3;
    const int v = p < 2 ? 150 * (p + 1) : p < 2 + plateau ? 300 : std::max(0, 300 - 30 * (p - 1 - plateau));
    return 20 + v;
}

class Apd2WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = doc.AppendData(actfix::Make(12, 10, 200, Beat));
        actfix::SetApdWindowInfo(data->m_info);
        doc.SetCurrentData(data);
        doc.SetStatusTextHandler([this](const std::string& s) { status = s; });
        WindowSetup setup{doc, windows, nullptr};
        RegisterActivationWindows(setup);
        dlg = windows.Find<CDlgAPD2>();
        ASSERT_TRUE(dlg);
    }
    void Open()
    {
        ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_MULTI));
        ASSERT_TRUE(dlg->IsOpen());
    }
    QAbstractButton* Button(int id) { return static_cast<QAbstractButton*>(dlg->Control(id)); }
    QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(dlg->Control(id)); }
    std::string Path(const char* name) { return (root.Root() / name).string(); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    CTarqoDoc doc;
    CWindowSet windows{doc};
    CRmData* data = nullptr;
    CDlgAPD2* dlg = nullptr;
    std::string status;
};

TEST_F(Apd2WindowTest, CommandOpensTheWindowWithTheCoresTablesAndTheMapWindow)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Show APD multi(heart)");
    // The tables are the core's on the same record copy.
    ApdMultiTables core;
    ASSERT_TRUE(core.Allocate(*data));
    BuildMultiValidMask(*data, core);
    ASSERT_TRUE(ComputeMultiApdMaps(*data, dlg->InfoCopy(), ApdMultiSettings{}, core));
    const ApdMultiTables& t = dlg->Tables();
    EXPECT_EQ(t.validMask, core.validMask);
    EXPECT_EQ(t.validCount, 110);
    EXPECT_EQ(t.apdMin, core.apdMin);
    EXPECT_EQ(t.apdMax, core.apdMax);
    EXPECT_EQ(t.histograms, core.histograms);
    const ApdMultiSlot& s = t.perSlot[t.Index(3, 4)];
    EXPECT_EQ(s.cycleLength, 40);
    EXPECT_EQ(s.beats, core.perSlot[t.Index(3, 4)].beats);
    EXPECT_GT(s.count, 0);
    EXPECT_EQ(Edit(1726)->text().toStdString(), text::FormatC("%.2f", t.meanRangeMax));
    EXPECT_FALSE(Edit(1726)->isEnabled());
    // The map window: title, zoom of the measurement, the picture's size.
    CDlgAPD2Map* map = dlg->MapWindow();
    ASSERT_TRUE(map->IsOpen());
    EXPECT_EQ(map->Title(), "APD Multi Map(heart) :90%");
    EXPECT_EQ(dlg->Zoom(), 2);
    EXPECT_EQ(map->m_picture.size(), ApdMultiPictureGeometry(12, 10, 2).size);
    EXPECT_EQ(map->m_origin2, QPoint(2 * 12 + 80, 20));
    EXPECT_EQ(map->m_cursor, QPoint(6, 5));  // no optical wave: the region centre
    // A second command on the same measurement leaves the window as it is.
    ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_MULTI));
    EXPECT_TRUE(dlg->IsOpen());
    EXPECT_EQ(dlg->GetData(), data);
    // Closing closes the map window and restores the measurement's zoom.
    Button(1419)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(map->IsOpen());
    EXPECT_EQ(data->GetZoom(), 2);
    // A reducing zoom of the measurement gives map zoom 1.
    data->m_info.zoom = -2;
    Open();
    EXPECT_EQ(dlg->Zoom(), 1);
    EXPECT_EQ(dlg->MapWindow()->m_picture.size(), ApdMultiPictureGeometry(12, 10, 1).size);
    // Without a current measurement the command is disabled.
    doc.SetCurrentData(nullptr);
    EXPECT_FALSE(doc.Commands().Query(ID_SHOW_APD_MULTI).enabled);
    // Deleting the measurement closes the window and its map window.
    doc.DestroyData(data);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(dlg->MapWindow()->IsOpen());
}

TEST_F(Apd2WindowTest, TheMapWindowOnlyTellsItsOwnerWhenTheWindowManagerClosesIt)
{
    Open();
    CDlgAPD2Map* map = dlg->MapWindow();
    ASSERT_TRUE(map->isVisible());
    // Its closed message goes to this window, which has no handler for it.
    EXPECT_EQ(map->CModelessWindow::Owner(), dlg->HubId());
    EXPECT_EQ(map->ClosedMessage(), WM_APD2_MAP_CLOSED);
    EXPECT_FALSE(guitest::WindowManagerClose(*map));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(map->IsOpen());
    EXPECT_TRUE(map->isVisible());
    EXPECT_TRUE(dlg->IsOpen());
    // ReCalc && Redraw draws into it; the window's own close takes it.
    Button(1232)->click();
    EXPECT_TRUE(map->isVisible());
    Button(1419)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(map->IsOpen());
    EXPECT_FALSE(map->isVisible());
}

TEST_F(Apd2WindowTest, SpinnersReadTheBoxesAndRedrawTheMaps)
{
    Open();
    CDlgAPD2Map* map = dlg->MapWindow();
    const double max = dlg->Tables().meanRangeMax;
    const QImage before = map->m_picture;
    map->Arrow(1721, 1)->click();
    EXPECT_EQ(dlg->Tables().meanRangeMax, max - 1);
    EXPECT_EQ(Edit(1726)->text().toStdString(), text::FormatC("%.2f", max - 1));
    EXPECT_NE(map->m_picture, before);
    EXPECT_EQ(map->m_picture, dlg->Picture().image);
    // With "auto Max&&Min" off the boxes are typed in and read back first.
    Button(1729)->click();
    EXPECT_TRUE(Edit(1727)->isEnabled());
    Edit(1727)->setText("7.5");
    map->Arrow(1723, 0)->click();
    EXPECT_EQ(dlg->Tables().sdRangeMax, 8.5);
    EXPECT_EQ(Edit(1727)->text(), "8.50");
    Edit(1728)->setText("x");
    map->Arrow(1724, 0)->click();
    EXPECT_EQ(dlg->Tables().sdRangeMin, 1.0);
    // A recomputation keeps the typed limits while auto is off.
    Button(1232)->click();
    EXPECT_EQ(dlg->Tables().sdRangeMax, 8.5);
}

// The up-down controls at the colour bars take the arrow keys once Tab has
// brought the focus to them: Up steps a limit as the upper arrow does (+1),
// Down as the lower one (-1), each on its own limit.
TEST_F(Apd2WindowTest, SpinnersReachedByTabTakeTheArrowKeys)
{
    Open();
    CDlgAPD2Map* map = dlg->MapWindow();
    map->activateWindow();
    ASSERT_TRUE(guitest::WaitFor([&] { return map->isActiveWindow(); }));
    const ApdMultiTables& t = dlg->Tables();
    struct Control {
        int id;
        const double* limit;
    };
    const Control controls[] = {{1721, &t.meanRangeMax}, {1722, &t.meanRangeMin},
                                {1723, &t.sdRangeMax}, {1724, &t.sdRangeMin}};
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        for (int tabs = 0; tabs < 16 && map->focusWidget() != map->Arrow(c.id, 0) &&
                           map->focusWidget() != map->Arrow(c.id, 1);
             ++tabs)
            guitest::KeyTo(map, Qt::Key_Tab);
        ASSERT_TRUE(map->focusWidget() == map->Arrow(c.id, 0) || map->focusWidget() == map->Arrow(c.id, 1));
        const double before = *c.limit;
        guitest::KeyTo(map, Qt::Key_Up);
        EXPECT_EQ(*c.limit, before + 1);
        guitest::KeyTo(map, Qt::Key_Down);
        guitest::KeyTo(map, Qt::Key_Down);
        EXPECT_EQ(*c.limit, before - 1);
        EXPECT_EQ(map->m_picture, dlg->Picture().image);
    }
}

TEST_F(Apd2WindowTest, CursorDragsOnTheMapAndOnThePanelMoveTheWave)
{
    Open();
    CDlgAPD2Map* map = dlg->MapWindow();
    ASSERT_TRUE(map->m_cursorOn);
    // Map zoom 2, cursor (6, 5): the hit box starts at (2 * 6 + 5, 2 * 5 + 15).
    Mouse(map, QEvent::MouseButtonPress, QPoint(18, 26));
    ASSERT_EQ(map->DragIndex(), 0);
    Mouse(map, QEvent::MouseMove, QPoint(10 + 2 * 3, 20 + 2 * 7));
    Mouse(map, QEvent::MouseButtonRelease, QPoint(10 + 2 * 3, 20 + 2 * 7));
    EXPECT_EQ(dlg->Cursor(), QPoint(3, 7));
    EXPECT_EQ(dlg->PixelWave()->GetPoint(), QPoint(3, 7));
    // The panel: press on the wave's point marker, move over the image
    // (drawn at (10, 10) at the measurement's zoom).
    const int z = data->GetZoom();
    ASSERT_GT(z, 0);
    const QPoint marker = dlg->PixelWave()->GetMarkerRect().center();
    Mouse(dlg->Page(), QEvent::MouseButtonPress, marker);
    Mouse(dlg->Page(), QEvent::MouseMove, QPoint(10 + z * 8 + z / 2, 10 + z * 2 + z / 2));
    EXPECT_EQ(dlg->Cursor(), QPoint(8, 2));
    EXPECT_EQ(map->m_cursor, QPoint(8, 2));
    // Outside the image the point stays.
    Mouse(dlg->Page(), QEvent::MouseMove, QPoint(5, 600));
    EXPECT_EQ(dlg->Cursor(), QPoint(8, 2));
    Mouse(dlg->Page(), QEvent::MouseButtonRelease, QPoint(5, 600));
    // The baseline markers: a drag of marker 1 to x 80 gives the fraction 60 / 400.
    Mouse(dlg->Page(), QEvent::MouseButtonPress, QPoint(dlg->MarkerX(1), 560));
    Mouse(dlg->Page(), QEvent::MouseMove, QPoint(80, 560));
    Mouse(dlg->Page(), QEvent::MouseButtonRelease, QPoint(80, 560));
    EXPECT_EQ(dlg->MarkerX(1), 80);
    EXPECT_DOUBLE_EQ(dlg->Settings().baselineStartFraction, 60.0 / 400.0);
    EXPECT_DOUBLE_EQ(dlg->Settings().baselineEndFraction, 80.0 / 400.0);
}

TEST_F(Apd2WindowTest, RegionOfInterestLoadsAndReloadEndsIt)
{
    Open();
    // A file whose first region has no points: the second one is used.
    const std::string roi = Path("heart-ROI-pt.csv");
    ASSERT_TRUE(text::WriteLines(roi, {"1, 0, 0", "", "", "2, 0, 2", "2,3", "6,3", "", ""}, text::LineEnd::CrLf));
    {
        filedialog::ScopedFileAnswers answers({roi});
        Button(1056)->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_FALSE(answers.Requests()[0].save);
        EXPECT_EQ(answers.Requests()[0].initialName, "/tmp/act/heart-ROI-pt.csv");
    }
    ASSERT_TRUE(dlg->RoiWave());
    EXPECT_TRUE(dlg->Settings().roiMode);
    const ApdMultiTables& t = dlg->Tables();
    const ApdMultiSlot& r = t.perSlot[t.RoiSlot()];
    EXPECT_EQ(r.cycleLength, 40);
    EXPECT_GT(r.count, 0);
    EXPECT_EQ(t.meanBeatCount, r.count);
    // The files name the region.
    {
        filedialog::ScopedFileAnswers answers({Path("roi-values.csv")});
        Button(1260)->click();
        EXPECT_EQ(answers.Requests()[0].initialName, "/tmp/act/heart-APD_ROI.csv");
    }
    const auto values = text::ReadLines(Path("roi-values.csv"));
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[1], "ROI");
    EXPECT_EQ(values->size(), 5u + std::size_t(r.count));
    // A file without a region with points leaves the window as it was.
    const std::string empty = Path("empty-ROI-pt.csv");
    ASSERT_TRUE(text::WriteLines(empty, {"1, 0, 0", "", ""}, text::LineEnd::CrLf));
    {
        filedialog::ScopedFileAnswers answers({empty});
        Button(1056)->click();
    }
    EXPECT_TRUE(dlg->Settings().roiMode);
    {
        filedialog::ScopedFileAnswers answers({Path("missing.csv")});
        Button(1056)->click();
    }
    EXPECT_EQ(messages.Messages().back(), "Error[DLG 0605]: File can not open! " + Path("missing.csv"));
    // Reload ends region mode.
    Button(1339)->click();
    EXPECT_FALSE(dlg->Settings().roiMode);
    {
        filedialog::ScopedFileAnswers answers({std::nullopt});
        Button(1054)->click();
        EXPECT_EQ(answers.Requests()[0].initialName, "/tmp/act/heart-overlapping_6_5.csv");
    }
}

TEST_F(Apd2WindowTest, SlidersFixTimeAndStartFrame)
{
    Open();
    // The threshold bar runs reversed: a line up raises the threshold.
    dlg->OnScroll(1220, QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dlg->Settings().derivThresholdPercent, 51);
    EXPECT_EQ(static_cast<QLabel*>(dlg->Control(1286))->text(), "51");
    dlg->OnScroll(1221, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg->Settings().repolPercent, 91);
    EXPECT_EQ(Edit(1290)->text(), "91");
    // The derivative gain starts at ten times the wave gain.
    EXPECT_EQ(dlg->DerivGain(), 1000);
    EXPECT_EQ(static_cast<QLabel*>(dlg->Control(1285))->text(), "1000");
    // The start frame: the bar writes the record copy; a typed frame outside
    // the frames becomes 0 when the box is left.
    dlg->OnScroll(1176, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg->InfoCopy().startFrame, 10);
    Edit(1103)->setText("500");
    dlg->OnStartFrameEdited();
    EXPECT_EQ(dlg->InfoCopy().startFrame, 0);
    EXPECT_EQ(data->m_info.startFrame, 0);
    // "Fix time": the box and "Set" follow the check box; 30 ms at 0.5 ms a frame.
    data->m_geometry.samplingTime = 0.5f;
    EXPECT_FALSE(dlg->Control(1028)->isEnabled());
    Button(1722)->click();
    EXPECT_TRUE(dlg->Control(1028)->isEnabled());
    Edit(1721)->setText("30");
    Button(1028)->click();
    EXPECT_EQ(dlg->Settings().fixTimeFrames, 60);
    Edit(1721)->setText("abc");
    Button(1028)->click();
    EXPECT_EQ(dlg->Settings().fixTimeFrames, 60);
}

TEST_F(Apd2WindowTest, FilesOfThePointAndTheMaps)
{
    Open();
    const ApdMultiTables& t = dlg->Tables();
    // The APD values of a point without mask: a message and no dialog.
    CDlgAPD2Map* map = dlg->MapWindow();
    map->m_cursor = QPoint(11, 5);
    dlg->ShowWaveAtCursor(0);
    {
        filedialog::ScopedFileAnswers answers({Path("none.csv")});
        Button(1260)->click();
        EXPECT_TRUE(answers.Requests().empty());
    }
    EXPECT_EQ(messages.Messages().back(), "ERROR: no APD data!");
    map->m_cursor = QPoint(3, 4);
    dlg->ShowWaveAtCursor(0);
    // The overlap of the point, byte for byte as the core writes it.
    {
        filedialog::ScopedFileAnswers answers({Path("overlap.csv")});
        Button(1054)->click();
        EXPECT_EQ(answers.Requests()[0].initialName, "/tmp/act/heart-overlapping_3_4.csv");
    }
    const ApdMultiSlot& s = t.perSlot[t.Index(3, 4)];
    const std::vector<std::string> want = ApdOverlapCsvLines(
        ApdOverlapBackLine(*data, 3, 4, dlg->PixelWave()->GetBackgroundValue()), s,
        dlg->PixelWave()->GetValues(), data->m_info.endFrame);
    EXPECT_EQ(text::ReadLines(Path("overlap.csv")), want);
    EXPECT_EQ(want.size(), 2u + 40u);
    EXPECT_EQ(status, "file saved : " + Path("overlap.csv"));
    // The map picture (the extension in capitals), the maps as CSV and the window.
    {
        filedialog::ScopedFileAnswers answers({Path("MAPS.BMP"), Path("window.bmp")});
        Button(1243)->click();
        EXPECT_EQ(answers.Requests()[0].initialName, "/tmp/act/heart-ApdMapMulti-90%");
        EXPECT_EQ(status, "file saved : " + Path("MAPS.BMP"));
        Button(1055)->click();
        EXPECT_EQ(answers.Requests()[1].initialName, "/tmp/act/heart-APD-90-WaveDlg");
    }
    EXPECT_EQ(QImage(QString::fromStdString(Path("MAPS.BMP"))).size(), dlg->Picture().image.size());
    EXPECT_EQ(QImage(QString::fromStdString(Path("window.bmp"))).size(), dlg->size());
    ASSERT_TRUE(dlg->WriteApdMapCsv(Path("maps.csv")));
    EXPECT_EQ(text::ReadLines(Path("maps.csv")), ApdMultiMapCsvLines(*data, t, dlg->Settings()));
    // A file that cannot be made: the message, no "file saved".
    status.clear();
    const std::string bad = Path("no-such-folder/overlap.csv");
    {
        filedialog::ScopedFileAnswers answers({bad, bad});
        Button(1054)->click();
        Button(1260)->click();
    }
    EXPECT_EQ(messages.Messages().back(), "Error[DLG(APD2) 0644]: file open error! " + bad);
    EXPECT_EQ(messages.Messages()[messages.Messages().size() - 2], "Error[DLG(APD2) 0644]: file open error! " + bad);
    EXPECT_TRUE(status.empty());
}

}  // namespace

// "Save this window" writes the whole window (here, where no screen can be
// read, its own rendering), not only the page of panel and controls inside
// it, which is narrower than the window by the scroll area's margins.
TEST_F(Apd2WindowTest, SaveThisWindowWritesTheWholeWindow)
{
    Open();
    ASSERT_NE(dlg->Page()->size(), dlg->size());
    const std::string path = Path("w.bmp");
    filedialog::ScopedFileAnswers answers({path});
    Button(1055)->click();
    EXPECT_EQ(status, "file saved : " + path);
    const QImage saved(QString::fromStdString(path));
    EXPECT_EQ(saved.size(), dlg->size());
    EXPECT_EQ(saved.pixel(0, 0), dlg->grab().toImage().pixel(0, 0));
}

TEST_F(Apd2WindowTest, AColourFileThatCannotBeReadGivesTheBlueRampOverTheWholeTable)
{
    const std::string kept = TheApp().GetApdMapColorFile();
    TheApp().SetApdMapColorFile(Path("no-such-colours.csv"));
    Open();
    // Both colour bars show every blue of the ramp; nothing is said.
    CDlgAPD2Map* map = dlg->MapWindow();
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(panelcheck::RampBlues(map->grab().toImage()).size(), panelcheck::kRampBlues);
    EXPECT_TRUE(messages.Messages().empty());
    TheApp().SetApdMapColorFile(kept);
}

TEST_F(Apd2WindowTest, TheInstructionsShowOneAmpersand)
{
    // A label shows its text as it stands: "gain & start", never "gain && start".
    Open();
    for (const char* text : {"(0). Select wave gain & start for raw wave.",
                             "(1). Select wave gain & threshold \n       for deriv wave."})
        EXPECT_TRUE(guitest::LabelWithText(dlg, text)) << text;
    for (const QLabel* l : dlg->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains("&&")) << l->text().toStdString();
}

TEST_F(Apd2WindowTest, HelpRunsTheProgramsHelp)
{
    // The framework's help command, as the program binds it on the document.
    int helps = 0;
    doc.Commands().Add(ID_HELP, [&helps] { ++helps; });
    Open();
    QAbstractButton* help = Button(57670);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->text(), "Help");
    help->click();
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(dlg->IsOpen());
}

TEST_F(Apd2WindowTest, PictureBuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    // The maps of 12 x 10 pixels at zoom z are z * 12 x z * 10 (the window opens at zoom 2); the bar 20 x 256.
    const std::string oom = "Error[DLG(APD2) 0642]: memory error";
    const auto reported = [&] {
        const std::vector<std::string> shown = messages.Messages();
        return std::count(shown.begin(), shown.end(), oom);
    };
    struct Case {
        QSize failing;
        int zoom;  // the zoom chosen after the opening (0: none)
    };
    for (const Case c : {Case{{24, 20}, 0}, Case{{20, 256}, 0}, Case{{36, 30}, 3}}) {
        SCOPED_TRACE(c.failing.width());
        messages.Clear();
        {
            testenv::ScopedFailingDibSizes fail({c.failing});
            Open();
            auto* zoom = dlg->findChild<QComboBox*>("1535");
            ASSERT_TRUE(zoom);
            if (c.zoom > 0)
                emit zoom->activated(c.zoom - 1);
            EXPECT_EQ(reported(), 1);
            // The window stays; its maps are not drawn.
            EXPECT_TRUE(dlg->IsOpen());
            EXPECT_TRUE(testenv::AllWhite(dlg->Picture().image));
        }
        // Once memory is there the next drawing shows the maps.
        auto* zoom = dlg->findChild<QComboBox*>("1535");
        emit zoom->activated(0);
        EXPECT_FALSE(testenv::AllWhite(dlg->Picture().image));
        emit zoom->activated(1);
        EXPECT_EQ(reported(), 1);
        dlg->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }));
    }
}

TEST_F(Apd2WindowTest, TheCommandHandsAnOpenWindowTheNewCurrentMeasurementWithoutStartingAgain)
{
    Open();
    CRmData* other = doc.AppendData(actfix::Make(16, 8, 200, Beat));
    actfix::SetApdWindowInfo(other->m_info);
    other->m_info.displayName = "other";
    other->m_info.zoom = 3;
    doc.SetCurrentData(other);
    EXPECT_TRUE(doc.Commands().Query(ID_SHOW_APD_MULTI).enabled);
    ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_MULTI));
    ASSERT_TRUE(dlg->IsOpen());
    EXPECT_EQ(dlg->GetData(), other);
    // Not initialised again: the title and the tables are the first one's.
    EXPECT_EQ(dlg->windowTitle(), "Show APD multi(heart)");
    EXPECT_EQ(dlg->Tables().W, 12);
    EXPECT_EQ(dlg->Tables().H, 10);
    // Closed so, each measurement keeps its own zoom.
    Button(1419)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_EQ(other->GetZoom(), 3);
    EXPECT_EQ(data->GetZoom(), 2);

    // Handed over again, "Canvas setting reload" builds the tables for the
    // measurement it holds.
    doc.SetCurrentData(data);
    Open();
    doc.SetCurrentData(other);
    ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_MULTI));
    EXPECT_EQ(dlg->GetData(), other);
    Button(1339)->click();
    EXPECT_EQ(dlg->Tables().W, 16);
    EXPECT_EQ(dlg->Tables().H, 8);
    Button(1419)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_EQ(other->GetZoom(), 3);
    EXPECT_EQ(data->GetZoom(), 2);
}
