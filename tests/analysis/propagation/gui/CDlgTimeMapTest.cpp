// The timing map window: opening by command, the picture, the line number,
// "Re-Calc." following the current measurement, the colour file, the BMP
// export and a removed measurement.
#include "analysis/propagation/gui/CDlgTimeMap.h"

#include "PropagationWindowTest.h"
#include "analysis/propagation/TimingMap.h"
#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

class CDlgTimeMapTest : public PropagationWindowTest {
protected:
    CDlgTimeMap* Window() { return view->Windows().Find<CDlgTimeMap>(); }

    // 10 x 10 pixels, 101 frames: a wave from the left (100 where the column
    // is below k / 10), background 640 (grey 10).
    CRmData* AddData(const std::string& stem)
    {
        auto d = NewData("tm", 10, 10, 101, "_" + stem);
        d->m_info.imageGain = 32;
        d->m_info.threshold = 50;
        d->m_info.filterMode = 1;
        std::fill(d->m_background, d->m_background + 100, std::int16_t(640));
        for (int k = 0; k < 101; ++k)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < k / 10 && x < 10; ++x) At(*d, k, x, y) = 100;
        return Add(std::move(d));
    }
};

TEST_F(CDlgTimeMapTest, OpensDrawsAndFollowsTheLineNumber)
{
    CRmData* d = AddData("a");
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
    CDlgTimeMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Timing Map Show ( " + d->GetName() + " )");
    EXPECT_EQ(w->LineCount(), 5);
    EXPECT_EQ(w->TrackBar()->value(), 30);
    EXPECT_EQ(w->IntervalText(), "interval = \n10.00 msec");
    EXPECT_EQ(w->RangeText(), "0 -- 100");
    // The same picture as the core's.
    DibBuffer want;
    ComputeTimingMap(d->m_frames, d->m_background, d->m_geometry, d->m_info, 5, w->Palette(), want);
    EXPECT_EQ(w->Picture(), want);
    // The bar changes N and the interval at once, the picture only on "Re-Calc.".
    w->TrackBar()->setValue(5);
    EXPECT_EQ(w->LineCount(), 30);
    EXPECT_EQ(w->IntervalText(), "interval = \n1.50 msec");
    EXPECT_EQ(w->Picture(), want);
    w->OnRecalc();
    ComputeTimingMap(d->m_frames, d->m_background, d->m_geometry, d->m_info, 30, w->Palette(),
                     want);
    EXPECT_EQ(w->Picture(), want);
    // N stays with the object between openings.
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
    EXPECT_EQ(w->LineCount(), 30);
    EXPECT_EQ(w->TrackBar()->value(), 5);
}

// The "Line num" bar (position 5, N = 30, at the top) moves as its keys and
// trough clicks point: Up, Left, Page Up and a click above the handle lower
// the position (N grows), Down, Right, Page Down and a click below raise it;
// a page is 5 and stops at the ends; the text shows N = 35 - position.
TEST_F(CDlgTimeMapTest, LineNumberBarMovesAsItsKeysAndClicksPoint)
{
    AddData("k");
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
    CDlgTimeMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    ASSERT_TRUE(guitest::WaitFor([&] { return w->isVisible() && w->windowHandle(); }));
    QSlider* bar = w->TrackBar();
    auto* lines = w->findChild<QLabel*>("1199");
    ASSERT_TRUE(bar && lines);
    using guitest::SliderMove;
    constexpr auto None = SliderMove::NoClick, Above = SliderMove::ClickAbove, Below = SliderMove::ClickBelow;
    const SliderMove cases[] = {
        {30, Qt::Key_Up, None, 29},      {30, Qt::Key_Down, None, 30},   {5, Qt::Key_Up, None, 5},
        {10, Qt::Key_Down, None, 11},    {20, Qt::Key_Left, None, 19},   {20, Qt::Key_Right, None, 21},
        {20, Qt::Key_PageUp, None, 15},  {20, Qt::Key_PageDown, None, 25},
        {7, Qt::Key_PageUp, None, 5},    {28, Qt::Key_PageDown, None, 30},
        {20, Qt::Key_Home, None, 5},     {20, Qt::Key_End, None, 30},
        {20, 0, Above, 15},              {20, 0, Below, 25},
    };
    for (const SliderMove& c : cases) {
        SCOPED_TRACE(guitest::Describe(c));
        guitest::MakeMove(*bar, c);
        EXPECT_EQ(bar->value(), c.end);
        EXPECT_EQ(w->LineCount(), 35 - c.end);
        EXPECT_EQ(lines->text().toStdString(), text::FormatC("%3d", 35 - c.end));
    }
}

TEST_F(CDlgTimeMapTest, BmpExportColourFileAndRemovedMeasurement)
{
    CRmData* d = AddData("b");
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
    CDlgTimeMap* w = Window();
    ASSERT_TRUE(w);
    std::string status;
    Doc().SetStatusTextHandler([&](const std::string& t) { status = t; });
    const auto bmp = root.Root() / "out.bmp";
    {
        filedialog::ScopedFileAnswers answers({bmp.string()});
        w->OnBmpExport();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName,
                  (root.Root() / (d->GetName())).string() + "-TimeMap.bmp");
        EXPECT_EQ(answers.Requests()[0].filter, "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    }
    EXPECT_EQ(std::filesystem::file_size(bmp), 480054u);
    EXPECT_EQ(status, "file saved : " + bmp.string());
    // An unwritable path: the message, no file.
    const auto bad = root.Root() / "none" / "x.bmp";
    EXPECT_FALSE(w->WriteTimingBmp(bad.string()));
    EXPECT_EQ(messages.Messages().back(), "Error[DLG 0588]: File Open Error" + bad.string());

    // A colour file: stored at once, read, and drawn with.
    const auto colours = root.Root() / "c.csv";
    std::ofstream(colours) << "0,200,0\r\n0,210,0\r\n";
    w->OnLoadColorFile(colours.string());
    EXPECT_EQ(app.GetTimeMapColorFile(), colours.string());
    EXPECT_EQ(w->Palette().colorCount, 2);
    // An empty file is stored as the key and read as 0 colours, the entries
    // as they were; a missing file changes nothing but the key.
    const auto empty = root.Root() / "e.csv";
    std::ofstream(empty) << "";
    const ColorTable entries = w->Palette().palette;
    w->OnLoadColorFile(empty.string());
    EXPECT_EQ(app.GetTimeMapColorFile(), empty.string());
    EXPECT_EQ(w->Palette().colorCount, 0);
    EXPECT_EQ(w->Palette().palette, entries);
    std::ofstream(colours) << "12\r\n4,5\r\n";
    w->OnLoadColorFile(colours.string());
    EXPECT_EQ(w->Palette().colorCount, 2);
    EXPECT_EQ(w->Palette().palette.Entry(0)[0], 12);  // red first
    EXPECT_EQ(w->Palette().palette.Entry(1)[1], 5);
    w->OnLoadColorFile((root.Root() / "missing.csv").string());
    EXPECT_EQ(app.GetTimeMapColorFile(), (root.Root() / "missing.csv").string());
    EXPECT_EQ(w->Palette().colorCount, 2);
    EXPECT_EQ(messages.Messages().size(), 1u);  // only the BMP error above

    // Without a measurement "Re-Calc." gives a white picture and the export does nothing.
    Doc().DeleteAllObjects();
    EXPECT_TRUE(w->IsOpen());
    w->OnRecalc();
    DibBuffer white;
    WhiteTimingPicture(white);
    EXPECT_EQ(w->Picture(), white);
    EXPECT_EQ(w->windowTitle(), "Timing Map Show");
    filedialog::ScopedFileAnswers none({(root.Root() / "n.bmp").string()});
    w->OnBmpExport();
    EXPECT_TRUE(none.Requests().empty());
}


// The range and interval texts describe the measurement drawn: when the
// window has none (it was deleted, or "Re-Calc." found none current, or the
// window opened without one) they are empty beside the white picture, not
// those of the last measurement. The line number stays.
TEST_F(CDlgTimeMapTest, RangeAndIntervalTextsGoWithTheMeasurement)
{
    auto label = [&](const char* id) {
        const QLabel* l = Window() ? Window()->findChild<QLabel*>(id) : nullptr;
        return l ? l->text().toStdString() : std::string("(none)");
    };
    auto recalc = [&] {
        for (QPushButton* b : Window()->findChildren<QPushButton*>())
            if (b->text() == "Re-Calc.")
                b->click();
    };
    const struct {
        const char* what;
        std::function<void(CRmData*)> lose;
    } cases[] = {
        {"the measurement deleted",
         [&](CRmData* d) {
             view->SetCurrentData(d);
             ASSERT_TRUE(view->DeleteData());
         }},
        {"none current at Re-Calc.",
         [&](CRmData*) {
             view->SetCurrentData(nullptr);
             recalc();
         }},
        {"reopened with none current",
         [&](CRmData*) {
             Window()->OnCloseButton();
             ASSERT_TRUE(guitest::WaitFor([&] { return !Window()->IsOpen(); }));
             view->SetCurrentData(nullptr);
             ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
         }},
    };
    DibBuffer white;
    WhiteTimingPicture(white);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRmData* d = AddData(std::string("t") + std::to_string(&c - cases));
        d->m_state = DATA_STATE_FILE;  // read from its file: deleted without a question
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
        ASSERT_TRUE(Window() && Window()->IsOpen());
        recalc();  // the window follows the current measurement
        EXPECT_EQ(label("1105"), "0");
        EXPECT_EQ(label("1106"), "100");
        EXPECT_EQ(label("1202"), "interval = \n10.00 msec");
        EXPECT_EQ(label("1199"), "  5");

        c.lose(d);
        ASSERT_TRUE(Window()->IsOpen());
        for (const char* id : {"1105", "1106", "1202"}) EXPECT_EQ(label(id), "") << id;
        EXPECT_EQ(label("1199"), "  5");
        EXPECT_EQ(Window()->Picture(), white);
        // "Re-Calc." with none keeps them empty.
        view->SetCurrentData(nullptr);
        recalc();
        for (const char* id : {"1105", "1106", "1202"}) EXPECT_EQ(label(id), "") << id;
        EXPECT_EQ(Window()->windowTitle(), "Timing Map Show");
        Window()->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !Window()->IsOpen(); }));
    }
}

}  // namespace
