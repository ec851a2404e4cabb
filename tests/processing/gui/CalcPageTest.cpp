// The Calculation page, the progress window and the filter window, offscreen.
#include "processing/ProcessingTestData.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "processing/HistoryFile.h"
#include "processing/ProcessingSteps.h"
#include "processing/Progress.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgCalcProcess.h"
#include "processing/gui/CDlgCalcUserFunc.h"
#include "processing/gui/CDlgLPF.h"
#include "support/GuiInput.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <array>
#include <clocale>
#include <filesystem>
#include <fstream>

using proctest::MakeData;

namespace {

// Finds a control by its object name, which is the control's number in decimal. The result is null
// when no descendant of type T has that name, and the callers use it unchecked, so a wrong type or
// number crashes the test.
template <typename T>
T* Child(QWidget& w, int id)
{
    return w.findChild<T*>(QString::number(id));
}

// Reads an edit or a label by number. The edit is tried first; any other number must belong to a
// label.
QString Text(QWidget& w, int id)
{
    if (auto* e = Child<QLineEdit>(w, id))
        return e->text();
    return Child<QLabel>(w, id)->text();
}

// Copies the texts of the page's history list from top to bottom, so that a test can compare the
// recorded steps in order.
std::vector<std::string> Lines(QWidget& page)
{
    std::vector<std::string> out;
    auto* list = Child<QListWidget>(page, 1093);
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Holds one current measurement in a document and a page built on both. The member order matters:
// members go in reverse, so the page is destroyed before the document it refers to, and the data
// root and the message capture outlast both.
class CalcPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        processing::RegisterProcessing();
        // Pixel (x, y) of frame k holds 10k + x + y, at most 290 + 3 + 2 = 295. Later checks count
        // on this, such as 52 for pixel (1, 1) of frame 5.
        auto d = MakeData(4, 3, 30, [](int k, int x, int y) { return k * 10 + x + y; });
        ASSERT_TRUE(d);
        for (int i = 0; i < 12; ++i) d->m_background[i] = std::int16_t(1000 + i);
        d->m_info.displayName = "rec1";
        // The document takes over the measurement here; the raw pointer stays usable as long as
        // the document keeps it.
        data = doc.AppendData(std::move(d));
        doc.SetCurrentData(data);
        page = std::make_unique<CCalcView>(doc, nullptr);
        CCalcView::Links links;
        // Counts the page's refresh calls. The page must keep its own copy of the links, since
        // this local one ends with SetUp while steps run later.
        links.afterStep = [this](CRmData*) { ++refreshes; };
        page->SetLinks(links);
        page->RefreshDataLists();
    }
    // Runs the button's handler before it returns. Qt ignores click() on a disabled button, so a
    // step that is switched off shows up as a missing history line or message, not as an error
    // here.
    void Click(int id) { Child<QPushButton>(*page, id)->click(); }
    void SetText(int id, const char* t) { Child<QLineEdit>(*page, id)->setText(t); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    CTarqoDoc doc;
    CRmData* data = nullptr;
    std::unique_ptr<CCalcView> page;
    int refreshes = 0;
};

}  // namespace

TEST_F(CalcPage, StartsWithItsDefaultsAndFollowsTheCurrentMeasurement)
{
    // A document without measurements shows the page's built-in defaults, apart from the fixture's
    // page, which already follows rec1.
    CTarqoDoc empty;
    CCalcView fresh(empty, nullptr);
    const std::pair<int, const char*> edits[] = {{1088, "25.0"}, {1098, "25.0"}, {1661, "3000"},
                                                 {1154, "-1.0"}, {1156, "1.0"},  {1159, "1.0"},
                                                 {1184, "0.50"}, {1124, "20"},   {1092, "2"},
                                                 {1125, "8"},    {1091, "100"}};
    for (const auto& [id, text] : edits) EXPECT_EQ(Text(fresh, id).toStdString(), text) << id;
    // Without a measurement the steps are disabled; Inverse, Hist Load and two Apply All stay.
    EXPECT_FALSE(Child<QPushButton>(fresh, 1058)->isEnabled());
    for (int id : {1187, 1355, 33020, 1430, 1426, 1432}) EXPECT_TRUE(Child<QPushButton>(fresh, id)->isEnabled()) << id;

    EXPECT_EQ(Text(*page, 1007).toStdString(), "rec1");
    // The end frame defaults to the last frame counted from 0: 30 frames give 29.
    EXPECT_EQ(Text(*page, 1126).toStdString(), "29");
    EXPECT_EQ(Child<QComboBox>(*page, 1087)->count(), 1);
}

// Runs one chain in which each check builds on the steps before: a recorded step, two refusals, an
// undo, a derivative and the full clear.
TEST_F(CalcPage, StepsRecordRefreshAndRefuseWithThePagesMessages)
{
    Click(1058);  // DF / Fmax
    EXPECT_EQ(Lines(*page), std::vector<std::string>{"dF/Fmax (prm=25.00)"});
    EXPECT_FALSE(Child<QPushButton>(*page, 1058)->isEnabled());  // Fmax is set
    EXPECT_EQ(refreshes, 1);

    // Start and end are both 10 here. An equal pair is refused with message 0425, and the later
    // end of 20 makes the same button work.
    SetText(1089, "10");
    SetText(1126, "10");
    Click(1358);
    // A number followed by other characters is refused as a whole; it is not read as 30.
    SetText(1661, "30x");
    Click(1060);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Error[CALC 0425]: Start-End frame no error!",
                                                            "Error[CALC 0400] : dF/F Parameter Error!"}));
    SetText(1126, "20");
    Click(1358);
    EXPECT_EQ(Lines(*page).back(), "Ref-Min(frm=10 - 20)");
    EXPECT_TRUE(Child<QPushButton>(*page, 1175)->isEnabled());
    // Undo takes off the last step alone and then switches itself off, so a second undo in a row
    // is not offered.
    Click(1175);  // Undo
    EXPECT_EQ(Lines(*page), std::vector<std::string>{"dF/Fmax (prm=25.00)"});
    EXPECT_FALSE(Child<QPushButton>(*page, 1175)->isEnabled());

    // Typed " 7(+-3)" counts as no choice: half-width 1.
    Child<QComboBox>(*page, 1393)->setEditText(" 7(+-3)");
    Click(1371);
    EXPECT_EQ(Lines(*page).back(), "Deriv (prm =1)");
    Click(1090);  // All Clear: the original copy
    EXPECT_TRUE(Lines(*page).empty());
    EXPECT_TRUE(Child<QPushButton>(*page, 1058)->isEnabled());
    // The frames are back at their first values, 5 x 10 + 1 + 1 = 52, so the clear undoes the data
    // as well as the list.
    EXPECT_EQ(proctest::At(*data, 5, 1, 1), 52);
}

TEST_F(CalcPage, ApplyAllOfTheCalculationGroupSkipsTheCurrentMeasurement)
{
    // Differs from rec1 in size and frame count, so the replay has to work with the target's own
    // geometry.
    auto other = MakeData(2, 2, 4, [](int k, int, int) { return k; });
    CRmData* d2 = doc.AppendData(std::move(other));
    // Both are ticked, so it is being current, not a missing tick, that keeps rec1 out of the
    // replay.
    data->m_selected = 1;
    d2->m_selected = 1;
    Click(1187);  // Inverse on rec1
    Click(1371);  // DERIV
    // Taken after both steps, so an unwanted second run on rec1 would show in this pixel or in the
    // history count of 2.
    const std::int16_t before = proctest::At(*data, 3, 0, 0);
    Click(1425);
    EXPECT_EQ(proctest::At(*data, 3, 0, 0), before);
    EXPECT_EQ(data->m_history.size(), 2u);
    ASSERT_EQ(d2->m_history.size(), 1u);  // Inverse is not replayed by this group
    EXPECT_EQ(d2->m_history[0]->type, HIST_DERIV);
    // The replay on other measurements must leave the current one as it was.
    EXPECT_EQ(doc.GetCurrentData(), data);
}

TEST_F(CalcPage, HistoryFilesSaveLoadAndApply)
{
    const auto dir = root.Root();
    std::string proposed;
    CCalcView::Links links;
    // Records the proposed name but answers with another path, which separates the proposal from
    // the file really written.
    links.askSavePath = [&](const std::string& def) {
        proposed = def;
        return (dir / "h.hst").string();
    };
    links.askOpenPath = [&] { return (dir / "h.hst").string(); };
    page->SetLinks(links);
    // The proposal keeps the folder, drops the extension and appends the suffix. A path with
    // backslashes has to work on every platform.
    data->SetPath("C:\\rec\\run1.rsh");
    Click(1187);
    Click(1429);
    EXPECT_EQ(proposed, "C:\\rec\\run1-CalcHist.hst");
    EXPECT_EQ(std::filesystem::file_size(dir / "h.hst"), 268u);

    // The first Load shows the file's steps and is cancelled, so nothing is kept. The second has
    // no queued answer and goes through, which leaves one loaded entry.
    capture.QueueAnswer(msg::Answer::Cancel);
    Click(1430);
    EXPECT_EQ(capture.Messages().back(), "----- History -----\n\nInverse\n");
    EXPECT_TRUE(page->LoadedHistory().empty());
    Click(1430);
    EXPECT_EQ(page->LoadedHistory().size(), 1u);
    EXPECT_EQ(Text(*page, 1431).toStdString(), (dir / "h.hst").string());

    // Nothing ticked: no data changes, the current history is shown.
    data->m_selected = 0;
    // A loaded Inverse is waiting, but no measurement is ticked, so the history must stay at its
    // single entry.
    Click(1432);
    EXPECT_EQ(data->m_history.size(), 1u);
}

// Without the page's own links the history files go through the dialog seam:
// a name typed without an extension is saved as ".hst", Load offers the same
// filter.
TEST_F(CalcPage, HistoryDialogsGoThroughTheSeam)
{
    const auto dir = root.Root();
    data->SetPath((dir / "run1.rsh").string());
    Click(1187);
    {
        // The answer is given without an extension. The answers live in their own block, so they
        // are gone before the Load answers are set up.
        filedialog::ScopedFileAnswers answers({(dir / "mine").string()});
        Click(1429);
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].defaultExtension, "hst");
        EXPECT_EQ(answers.Requests()[0].filter, "hist Files(*.hst)|*.hst|All Files(*.*)|*.*||");
        EXPECT_EQ(answers.Requests()[0].initialName, (dir / "run1-CalcHist.hst").string());
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "mine.hst"), 268u);
    EXPECT_FALSE(std::filesystem::exists(dir / "mine"));
    // Load gets the full name that the save above produced, extension included.
    filedialog::ScopedFileAnswers load({(dir / "mine.hst").string()});
    Click(1430);
    ASSERT_EQ(load.Requests().size(), 1u);
    EXPECT_FALSE(load.Requests()[0].save);
    EXPECT_EQ(load.Requests()[0].defaultExtension, "hst");
    EXPECT_EQ(load.Requests()[0].filter, "hist Files(*.hst)|*.hst|All Files(*.*)|*.*||");
    EXPECT_EQ(page->LoadedHistory().size(), 1u);
}

// Drives the filter window three times through the link: high pass, low pass, then cancelled. The
// counter runs on across both links, so the value 3 marks the cancelled run.
TEST_F(CalcPage, FilterWindowChoiceRunsTheChosenFilter)
{
    int runs = 0;
    CCalcView::Links links;
    links.runLpfDialog = [&](CDlgLPF& dlg) {
        ++runs;
        // The page's ratio is passed as a percentage: 0.50 x 100 = 50. On the way back, 37 becomes
        // 0.370 in the edit.
        EXPECT_EQ(dlg.m_weight, 50);  // the page's ratio 0.50
        dlg.m_weight = 37;
        // Mode 1 selects the high pass and mode 0 the low pass, as the history lines below show.
        dlg.m_mode = runs == 1 ? 1 : 0;
        return runs == 3 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    page->SetLinks(links);
    Click(1182);
    EXPECT_EQ(Lines(*page), std::vector<std::string>{"HighPass (prm=0.370)"});
    EXPECT_EQ(Text(*page, 1184).toStdString(), "0.370");
    links.runLpfDialog = [&](CDlgLPF& dlg) {
        ++runs;
        dlg.m_weight = 37;
        dlg.m_mode = 0;
        return runs == 3 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    // The page holds its own copy, so a changed link has to be handed over again.
    page->SetLinks(links);
    Click(1182);
    EXPECT_EQ(Lines(*page).back(), "LowPass (prm=0.37)");
    Click(1182);  // cancelled: nothing recorded
    EXPECT_EQ(Lines(*page).size(), 2u);
    EXPECT_EQ(runs, 3);
}

// The page's decimal edits hold numbers with a point, whatever the user's
// locale (one with a decimal comma read "0.50" as 0 and refused the filter).
TEST_F(CalcPage, DecimalEditsReadThePointUnderADecimalCommaLocale)
{
    // Copied into a string because the buffer that setlocale returns may be overwritten by the
    // next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The locale goes by either spelling, depending on the system. A failed setlocale changes
    // nothing, so the skip needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma here";
    // Puts the locale back on each way out, also when a failed ASSERT returns early; otherwise
    // later tests would run with the decimal comma.
    struct Restore {
        std::string locale;
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore{before};
    CCalcView::Links links;
    int shown = 0;
    links.runLpfDialog = [&](CDlgLPF& dlg) {
        ++shown;
        // 0.25 x 100 = 25; a reader that stops at the point would give 0.
        EXPECT_EQ(dlg.m_weight, 25);
        dlg.m_mode = 0;
        return int(QDialog::Accepted);
    };
    page->SetLinks(links);
    // One edit, the text typed into it, the button that reads it and the history line expected.
    // The Fsp of 3000 in the last line is the untouched default of edit 1661.
    struct Case {
        int edit;
        const char* text;
        int button;
        const char* entry;
    };
    const Case cases[] = {
        {1184, "0.25", 1182, "LowPass (prm=0.25)"},
        {1088, "12.5", 1058, "dF/Fmax (prm=12.50)"},
        {1098, "7.5", 1060, "dF/Fsp (prm=7.50, Fsp=3000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetText(c.edit, c.text);
        Click(c.button);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
        ASSERT_FALSE(Lines(*page).empty());
        EXPECT_EQ(Lines(*page).back(), c.entry);
    }
    // Of the three buttons, just the filter button opens this window.
    EXPECT_EQ(shown, 1);
}

// On a region too small for the windows' default reference pixels (the four
// pixels 10 away from the centre for HPF/LPF, (10, 10) and (W - 10, 10) for
// the user function), a reference pixel outside the region gets no preview
// curve and reads no memory; one inside the region gets its curve as usual.
TEST_F(CalcPage, PreviewsOfReferencePixelsOutsideASmallRegionAreEmpty)
{
    // The region is 4 x 3, so pixels 10 away from its centre lie outside. This point takes the
    // first place and is the one that gets a curve, with 30 values for 30 frames.
    data->AddPointWave(QPoint(1, 2));  // the first LPF reference pixel: inside
    std::array<std::size_t, 4> lpfSizes{};
    std::array<std::size_t, 2> userSizes{};
    CCalcView::Links links;
    links.runLpfDialog = [&](CDlgLPF& dlg) {
        // The link stands in for running the window, so its set-up has to be called by hand before
        // the previews exist.
        dlg.OnInitDialog();
        for (std::size_t i = 0; i < 4; ++i) lpfSizes[i] = dlg.Preview()[i].size();
        return int(QDialog::Rejected);
    };
    links.runUserFuncDialog = [&](CDlgCalcUserFunc& dlg) {
        dlg.OnInitDialog();
        dlg.OnPreview();
        for (std::size_t i = 0; i < 2; ++i) userSizes[i] = dlg.Results()[i].size();
        return int(QDialog::Rejected);
    };
    page->SetLinks(links);
    Click(1182);  // HPF/LPF
    EXPECT_EQ(lpfSizes, (std::array<std::size_t, 4>{30, 0, 0, 0}));
    data->m_referencePoints[0] = QPoint(2, 1);   // inside
    // This is the default (W - 10, 10) with W = 4, which gives x = -6.
    data->m_referencePoints[1] = QPoint(-6, 10);  // outside
    Click(1185);  // User Function(t)
    EXPECT_EQ(userSizes, (std::array<std::size_t, 2>{30, 0}));
    EXPECT_TRUE(data->m_history.empty());
}

TEST_F(CalcPage, PartnerMarkFollowsTheChoiceAndGoesWithThePage)
{
    // Has the same display name as rec1, so the choice by name is ambiguous.
    auto twin = MakeData(2, 2, 2, [](int, int, int) { return 0; });
    twin->m_info.displayName = "rec1";
    doc.AppendData(std::move(twin));
    std::vector<std::pair<CRmData*, CRmData*>> marks;
    CCalcView::Links links;
    links.markChanged = [&](CRmData* before, CRmData* after) { marks.emplace_back(before, after); };
    page->SetLinks(links);
    page->show();  // refills the lists
    auto* data2 = Child<QComboBox>(*page, 1087);
    ASSERT_EQ(data2->count(), 2);
    data2->setCurrentIndex(1);
    // setCurrentIndex does not send activated, which Qt reserves for a choice by the user, so the
    // test sends it itself.
    emit data2->activated(1);
    // The second list entry was chosen, yet the lookup by name ends at the first match.
    EXPECT_EQ(doc.GetMarkedData(), data);  // the first measurement of that name
    page->hide();
    EXPECT_EQ(doc.GetMarkedData(), nullptr);
    ASSERT_FALSE(marks.empty());
    // The cast gives make_pair the same pointer type as the stored pairs; a bare nullptr would
    // make a different pair type.
    EXPECT_EQ(marks.back(), std::make_pair(data, static_cast<CRmData*>(nullptr)));
}

TEST_F(CalcPage, LeavingEraseModeRecordsOnlyWhatWasErased)
{
    // Entering and leaving without erasing must add no history line.
    page->OnEraseModeChanged(true);
    page->OnEraseModeChanged(false);
    EXPECT_TRUE(Lines(*page).empty());
    page->OnEraseModeChanged(true);
    data->m_info.zoom = 4;
    EXPECT_EQ(data->EraseBlock(QPoint(0, 0)), 4);
    page->OnEraseModeChanged(false);
    EXPECT_EQ(Lines(*page), std::vector<std::string>{"Erased partially"});
    // The pixel held 7 x 10 + 1 + 1 = 72. One block erases through the frames, not just in the
    // first.
    EXPECT_EQ(proctest::At(*data, 7, 1, 1), 0);
}

TEST(CalcProcess, RangeRunsFromEmptyToFullOver32Bits)
{
    // A position beyond the maximum stops at full. Qt's bar counts in int, so a larger maximum is
    // scaled together with its position: 2^32 and 2^31 become 2^30 and 2^29, still half.
    struct Case {
        std::int64_t maximum, position;
        int barMax, barValue;
    } cases[] = {
        {10000, 10000, 10000, 10000},
        {10000, 20000, 10000, 10000},
        {65536, 65535, 65536, 65535},
        {1000000, 500000, 1000000, 500000},
        {std::int64_t(1) << 32, std::int64_t(1) << 31, 1 << 30, 1 << 29},
    };
    for (const Case& c : cases) {
        CDlgCalcProcess w;
        // The maximum has to be set before Create, which sets up the bar's range.
        w.m_maximum = c.maximum;
        ASSERT_TRUE(w.Create());
        EXPECT_EQ(w.windowTitle().toStdString(), "Remove Calculation .....");
        EXPECT_EQ(w.Bar()->maximum(), c.barMax);
        w.SetProgress(c.position);
        EXPECT_EQ(w.Bar()->value(), c.barValue) << c.maximum;
    }
    // Installed as the program's progress: one window per calculation.
    InstallCalcProcessWindow();
    {
        // The window lives as long as this object; after the block, no progress window may remain,
        // not even a hidden one.
        processing::ScopedProgress p(100);
        p.Set(50);
        const auto windows = QApplication::topLevelWidgets();
        int shown = 0;
        for (QWidget* w : windows)
            if (qobject_cast<CDlgCalcProcess*>(w) && w->isVisible())
                ++shown;
        EXPECT_EQ(shown, 1);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<CDlgCalcProcess*>(w));
    // With no window active (the program in the background), the window
    // still has an owner, the program's main window: it never stands on its
    // own, under the other programs' windows.
    {
        // Declared before the progress object, so the progress window is gone before its owner is
        // destroyed.
        QWidget main;
        main.resize(300, 200);
        main.show();
        QApplication::setActiveWindow(nullptr);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        processing::ScopedProgress p(100);
        CDlgCalcProcess* progress = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CDlgCalcProcess*>(w); c && c->isVisible())
                progress = c;
        ASSERT_TRUE(progress);
        ASSERT_TRUE(progress->parentWidget());
        // The parent may be a widget inside the main window, so its top-level window is compared.
        EXPECT_EQ(progress->parentWidget()->window(), &main);
    }
    // Takes the factory out again, because it is shared by the whole program and would reach later
    // tests.
    processing::SetProgressFactory({});
}

TEST(FilterWindow, OpensWithItsLabelsAndRestoresTheZoom)
{
    auto d = MakeData(200, 200, 6, [](int k, int x, int) { return k * 100 + x; });
    ASSERT_TRUE(d);
    // At zoom 4 the 200 pixels would need 800, more than the preview area, so opening lowers the
    // zoom to 1.
    d->m_info.zoom = 4;
    CDlgLPF dlg(d.get());
    dlg.m_weight = 50;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QLabel*>("1373")->text().toStdString(), "0.500");
    EXPECT_EQ(dlg.findChild<QLabel*>("1372")->text().toStdString(), "2.00ms");
    EXPECT_EQ(dlg.findChild<QLabel*>("1646")->text().toStdString(), "79.577 Hz");
    EXPECT_EQ(d->m_info.zoom, 1);  // fitted to the 420 x 300 preview area
    ASSERT_EQ(dlg.Waves().size(), 4u);
    // The first default reference pixel lies 10 left of and 10 above the centre (100, 100).
    EXPECT_EQ(dlg.Waves()[0]->GetPoint(), QPoint(90, 90));
    // Preview of the pixel (90, 90): low pass of 90, 190, ...
    ASSERT_EQ(dlg.Preview()[0].size(), 6u);
    // This is (9500 + 4500) / 100 = 140.
    EXPECT_EQ(dlg.Preview()[0][1], (50 * 190 + 50 * 90) / 100);
    // Cancelling restores the measurement's zoom, which the window had changed for its own
    // display.
    dlg.reject();
    EXPECT_EQ(d->m_info.zoom, 4);
    EXPECT_EQ(proctest::At(*d, 1, 90, 90), 190);  // frames untouched
}

TEST(FilterWindow, DraggingAReferencePointMovesItsWaveAndPreview)
{
    auto d = MakeData(200, 200, 6, [](int k, int x, int y) { return k * 100 + x + y; });
    ASSERT_TRUE(d);
    CDlgLPF dlg(d.get());
    dlg.OnInitDialog();  // zoom 1: region pixel (x, y) lies at (10 + x, 10 + y)
    CRmWave* first = dlg.Waves()[0].get();
    // The marker is where a press picks up the point, so an empty rectangle would leave nothing to
    // drag.
    const QRect marker = first->GetMarkerRect();
    ASSERT_FALSE(marker.isEmpty());
    guitest::Mouse(&dlg, QEvent::MouseButtonPress, marker.center());
    guitest::Mouse(&dlg, QEvent::MouseMove, QPoint(10 + 30, 10 + 40));
    guitest::Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(10 + 30, 10 + 40));
    EXPECT_EQ(first->GetPoint(), QPoint(30, 40));
    // Frame 0 passes the filter unchanged, so the value is 30 + 40 = 70 whatever the weight.
    EXPECT_EQ(dlg.Preview()[0][0], 70);
    // After the release a move drags nothing.
    guitest::Mouse(&dlg, QEvent::MouseMove, QPoint(10 + 50, 10 + 50));
    EXPECT_EQ(first->GetPoint(), QPoint(30, 40));
    dlg.reject();
}
