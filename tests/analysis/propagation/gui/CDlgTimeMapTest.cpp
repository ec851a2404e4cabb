// The timing map window: opening by command, the picture, the line number,
// "Re-Calc." following the current measurement, the colour file, the BMP
// export and a removed measurement.
#include "analysis/propagation/gui/CDlgTimeMap.h"

#include "PropagationWindowTest.h"
#include "analysis/propagation/TimingMap.h"
#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "support/GuiWait.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
