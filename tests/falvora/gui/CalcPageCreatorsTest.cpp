// The Calculation page in the main window reaches the code of other folders:
// "Remove PlsNoize" runs the pulse-noise window on the current measurement
// and puts what it makes onto the canvas; the "new create" two-data steps
// find their creators.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "analysis/frequency/gui/CDlgRemovePlsNoize.h"
#include "falvora/gui/CMainFrame.h"
#include "data/CRmData.h"
#include "processing/NewDataSteps.h"
#include "processing/gui/CCalcView.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

class CalcPageCreatorsTest : public StartedAppTest {
protected:
    // A 6 x 4 x 128 measurement in memory with a slow and a fast sine, added
    // to the canvas (it becomes current).
    CRmData* Add(CTarqoView& view, const std::string& stem)
    {
        return apptest::AddMeasurement(view, "cpc", stem, 6, 4, 128, [](int k, int p) {
            return std::int16_t(
                std::lround(300 * std::sin(2 * M_PI * k / 64.0) + 80 * std::sin(2 * M_PI * 40 * k / 128.0) + p));
        });
    }
    // Runs `act` on the pulse-noise window once it shows; closes any other
    // modal window so that nothing waits.
    static void OnPulseNoiseWindow(std::function<void(CDlgRemovePlsNoize&)> act)
    {
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<CDlgRemovePlsNoize*>(modal))
                act(*dlg);
            else if (modal)
                modal->close();
        });
    }
};

TEST_F(CalcPageCreatorsTest, RemovePulseNoiseAddsTheWindowsMeasurement)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(page);
    auto* button = page->findChild<QPushButton*>("1355");
    ASSERT_TRUE(button);

    CRmData* source = Add(view, "pn");
    page->RefreshForSelection();
    ASSERT_TRUE(button->isEnabled());
    // Cancel: nothing is added.
    bool shown = false;
    OnPulseNoiseWindow([&shown](CDlgRemovePlsNoize& dlg) {
        shown = true;
        dlg.reject();
    });
    button->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(view.GetDataList().size(), 1u);
    EXPECT_EQ(view.GetCurrentData(), source);

    // A preview at 5 Hz, then "Create new data": the low-passed copy joins
    // the canvas and becomes current; the source is unchanged.
    const std::int16_t first = source->m_frames[0];
    OnPulseNoiseWindow([](CDlgRemovePlsNoize& dlg) {
        dlg.findChild<QLineEdit*>("1717")->setText("5");
        dlg.OnPreview();
        dlg.OnCreateNewData();
    });
    button->click();
    ASSERT_EQ(view.GetDataList().size(), 2u);
    CRmData* made = view.GetCurrentData();
    ASSERT_NE(made, source);
    EXPECT_EQ(made->GetName(), source->GetName() + "_FFT_Filter");
    EXPECT_EQ(made->GetFrameCount(), 128);
    EXPECT_EQ(source->m_frames[0], first);

    // Without a current measurement the button opens nothing.
    view.SetCurrentData(nullptr);
    shown = false;
    OnPulseNoiseWindow([&shown](CDlgRemovePlsNoize& dlg) {
        shown = true;
        dlg.reject();
    });
    button->click();
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(view.GetDataList().size(), 2u);
}

// "Remove PlsNoize" twice on one measurement, through the window's own
// buttons: each low-passed copy carries its whole name, the count included,
// as title, display name and mapping name (x_FFT_Filter, x_FFT_Filter(1)),
// and holds the filtered region of interest alone (0 around it).
TEST_F(CalcPageCreatorsTest, EachPulseNoiseCopyIsNamedByItsWholeNameAndCopiesNoFrame)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(page);
    auto* button = page->findChild<QPushButton*>("1355");
    ASSERT_TRUE(button);
    CRmData* source = Add(view, "whole");
    source->m_info.title = source->m_info.displayName = source->m_info.mappingName;
    // The region of interest leaves out the outer pixels of the 6 x 4 frames.
    source->m_geometry.roiX = 1, source->m_geometry.roiY = 1;
    source->m_geometry.roiWidth = 4, source->m_geometry.roiHeight = 2;
    const std::string base = source->GetName() + "_FFT_Filter";
    for (const std::string& name : {base, base + "(1)"}) {
        SCOPED_TRACE(name);
        view.SetCurrentData(source);
        page->RefreshForSelection();
        OnPulseNoiseWindow([](CDlgRemovePlsNoize& dlg) {
            dlg.findChild<QLineEdit*>("1717")->setText("5");
            dlg.findChild<QPushButton*>("1237")->click();  // preview
            dlg.findChild<QPushButton*>("1567")->click();  // Create new data
        });
        button->click();
        CRmData* made = view.GetCurrentData();
        ASSERT_NE(made, source);
        EXPECT_EQ(made->m_info.title, name);
        EXPECT_EQ(made->GetName(), name);
        EXPECT_EQ(made->m_info.mappingName, name);
        // No frame is copied: the pixels outside the region stay 0.
        for (int k = 0; k < 128; ++k)
            for (int p = 0; p < 24; ++p)
                if (p / 6 == 0 || p / 6 == 3 || p % 6 == 0 || p % 6 == 5)
                    ASSERT_EQ(made->m_frames[std::size_t(k) * 24 + std::size_t(p)], 0) << k << " " << p;
    }
    EXPECT_EQ(view.GetDataList().size(), 3u);
}

TEST_F(CalcPageCreatorsTest, NewCreateTwoDataStepsFindTheirCreators)
{
    CMainFrame frame;
    using processing::TwoDataKind;
    for (TwoDataKind kind : {TwoDataKind::AddSub, TwoDataKind::Division, TwoDataKind::Division2,
                             TwoDataKind::DivisionPercent})
        EXPECT_TRUE(processing::FindTwoDataCreator(kind)) << int(kind);
    // a - 1 x a is 0 everywhere.
    CRmData* a = Add(*frame.View(), "two");
    auto made = processing::PrepareNewData(*a, "diff", "/tmp/cpc/diff.gsd", a->m_info.mappingName + "d");
    ASSERT_EQ((*processing::FindTwoDataCreator(TwoDataKind::AddSub))(*made, -1.0f, *a, *a), 1);
    for (int i = 0; i < 6 * 4 * 128; ++i) ASSERT_EQ(made->m_frames[std::size_t(i)], 0) << i;
}

}  // namespace
