// The wave size fix window and the vibration verification window, offscreen.
#include "processing/ProcessingTestData.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/WaveSizeFix.h"
#include "processing/gui/CDlgVibrationDisp.h"
#include "processing/gui/CDlgWaveSizeFix.h"
#include "support/TestEnv.h"
#include "support/TinyAveraging.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using proctest::MakeData;

namespace {

namespace sizefixtest {

int Value(int k, int x, int y)
{
    return int(std::sin(k / 4.0) * 40.0 * (1 + (x + 2 * y) % 5));
}

}  // namespace sizefixtest

TEST(WaveSizeFixWindow, ThresholdFilterPreviewAndFixAsTheCore)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    CTarqoDoc doc;
    auto made = MakeData(30, 24, 40, sizefixtest::Value);
    made->m_info.endFrame = 39;
    made->m_info.spatialRadius = 0;
    made->m_info.waveFilterTime = 1;
    CRmData* d = doc.AppendData(std::move(made));
    doc.SetCurrentData(d);
    auto copy = MakeData(30, 24, 40, sizefixtest::Value);
    copy->m_info = d->m_info;

    CDlgWaveSizeFix w(doc, nullptr);
    int fixes = 0;
    w.m_afterFix = [&](CRmData*) { ++fixes; };
    w.SetData(d);
    ASSERT_TRUE(w.Create());
    auto* threshold = w.findChild<QLineEdit*>("1290");
    EXPECT_EQ(threshold->text(), "25");
    EXPECT_EQ(w.findChild<QComboBox*>("1178")->currentIndex(), 1);
    EXPECT_EQ(w.BaseWave()->GetPoint(), QPoint(15, 12));
    EXPECT_EQ(w.CompareWave()->GetPoint(), QPoint(20, 14));
    threshold->setText("100");
    EXPECT_FALSE(w.OnPreview());
    EXPECT_FALSE(w.ExecuteSizeFix());
    EXPECT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(fixes, 0);
    threshold->setText("45");
    EXPECT_TRUE(w.OnPreview());
    EXPECT_TRUE(w.PreviewShown());
    // The fix equals the core's run with the base amplitude the window shows.
    const std::int32_t base = w.BaseAmplitude();
    ASSERT_TRUE(w.ExecuteSizeFix());
    EXPECT_EQ(fixes, 1);
    processing::ApplyWaveSizeFix(*copy, base, 100.0f / 45.0f, 2);
    EXPECT_EQ(std::vector<std::int16_t>(d->m_frames, d->m_frames + d->m_frameBytes / 2),
              std::vector<std::int16_t>(copy->m_frames, copy->m_frames + copy->m_frameBytes / 2));
    EXPECT_TRUE(d->m_history.empty());
    w.OnCloseButton();
    // Reopened: the last threshold as trunc(100 / factor), 45 -> 44.
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(threshold->text(), "44");
    w.OnCloseButton();
}

// The fix makes every pixel's wave on all threads, each in buffers of its
// own (a block of 128 frames of a pixel row: about 34 MB for 32767 pixels).
// With memory for less than one of them, "Size Fix OK" shows the fix's
// memory message and leaves the frames as they were; the program goes on
// (an exception leaving the threads' region ended it by abort).
TEST(WaveSizeFixWindow, AFixBeyondMemoryShowsItsMessage)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    CTarqoDoc doc;
    auto made = MakeData(32767, 8, 4, [](int k, int x, int y) { return (k * 7 + x + y) % 50; });
    made->m_info.endFrame = 3;
    CRmData* d = doc.AppendData(std::move(made));
    doc.SetCurrentData(d);
    const std::vector<std::int16_t> before(d->m_frames, d->m_frames + d->m_frameBytes / 2);
    CDlgWaveSizeFix w(doc, nullptr);
    w.SetData(d);
    ASSERT_TRUE(w.Create());
    w.findChild<QLineEdit*>("1290")->setText("45");
    const std::size_t shown = capture.Messages().size();
    // The runtime's threads are started before the cap (their stacks count
    // as data too, and a thread it cannot start ends the process).
#pragma omp parallel
    {
    }
    {
        // The fix's own table of all waves (8 MB) fits, a thread's buffers do not.
        testenv::ScopedDataLimit cap(testenv::ScopedDataLimit::DataInUse() + (20 << 20));
        if (!cap.Capped())
            GTEST_SKIP() << "no data cap in a sanitizer build";
        w.findChild<QPushButton*>("1292")->click();
    }
    ASSERT_EQ(capture.Messages().size(), shown + 1);
    EXPECT_EQ(capture.Messages().back(), "Error[DLG 0610]: Memory Error! can not wave size fix caluclation");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d->m_frames));
    w.OnCloseButton();
}

TEST(VibrationVerifyWindow, ShowsThePictureUnderTheNamedTitle)
{
    testenv::ScopedDataRoot root;
    auto d = MakeData(4, 4, 2, [](int, int, int) { return 0; });
    d->m_info.displayName = "rec7";
    QImage picture(1000, 800, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QImage shown;
    QString title;
    auto run = [&](CDlgVibrationDisp& dlg) {
        dlg.OnInitDialog();
        title = dlg.windowTitle();
        shown = dlg.grab().toImage();
        return 0;
    };
    ShowVibrationVerifyWindow(*d, run);  // no picture: blank, no crash
    EXPECT_EQ(title.toStdString(), "rec7:Vibration Remove Verify( Black=Original wave, Red = Vibration Wave)");
    CDlgVibrationDisp dlg(&picture, 1000, 800, "rec7");
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.size(), QSize(1000, 800));
    EXPECT_EQ(dlg.grab().toImage().pixelColor(500, 400), QColor(Qt::red));
}

}  // namespace

// A tiny averaging (1e-30, which the loader takes) makes the base wave's
// values about 1e31 from its third frame on: their positions saturate at the
// end of int32 their sign gives, so the base curve leaves its zero line
// downwards, as a smaller value of the same sign does (a position that
// wrapped was drawn upwards, across the picture).
TEST(WaveSizeFixWindow, ValuesOfATinyAveragingAreDrawnOnTheirSide)
{
    for (const auto& c : testenv::kTinyAveragingCases) {
        SCOPED_TRACE(c.what);
        testenv::ScopedDataRoot root;
        msg::ScopedMessageCapture capture;
        CTarqoDoc doc;
        auto made = MakeData(30, 24, 40, [&](int k, int, int) { return k < 2 ? 0 : c.value; });
        made->m_geometry.averaging = c.averaging;
        made->m_info.endFrame = 39;
        made->m_info.inverse = 0;
        made->m_info.spatialRadius = 0;
        made->m_info.waveFilterTime = 1;
        CRmData* d = doc.AppendData(std::move(made));
        doc.SetCurrentData(d);
        CDlgWaveSizeFix w(doc, nullptr);
        w.SetData(d);
        ASSERT_TRUE(w.Create());
        const QImage picture = w.Picture().convertToFormat(QImage::Format_RGB32);
        int above = 0, below = 0;
        for (int x = 10; x < 60; ++x)
            for (int y = 0; y < picture.height(); ++y)
                if ((picture.pixel(x, y) & 0xffffff) == 0x0000ff)
                    ++(y < 350 ? above : below);
        EXPECT_EQ(above, 0);
        EXPECT_GT(below, 20);
        // The preview's scaled compare curve is drawn the same way.
        w.findChild<QLineEdit*>("1290")->setText("99");
        (void)w.OnPreview();
        EXPECT_FALSE(w.Picture().isNull());
        w.OnCloseButton();
    }
}
