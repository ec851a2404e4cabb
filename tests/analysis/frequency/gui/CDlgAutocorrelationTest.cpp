// The autocorrelation window: one per measurement, r[j] over the range's
// length from frame 0, the plot's curve and its empty cases, "Update".
#include "analysis/frequency/gui/CDlgAutocorrelation.h"

#include "FrequencyWindowTestData.h"

#include "analysis/frequency/Autocorrelation.h"

#include <QApplication>
#include <QPointer>

using freqtest::WindowFixture;

namespace {

CDlgAutocorrelation* OpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<CDlgAutocorrelation*>(w); a && a->IsOpen())
            return a;
    return nullptr;
}

// Pixels of the plot box in a colour.
int PixelsOf(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 50; y < 250; ++y)
        for (int x = 101; x < 500; ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

}  // namespace

class CDlgAutocorrelationTest : public WindowFixture {};

TEST_F(CDlgAutocorrelationTest, ValuesPlotAndUpdate)
{
    // Period 20 frames; pixel (1, 0) stays 0 over frames 0..99.
    CRmData* d = AddData("ac", 2, 1, 200, [](int k, int x, int) {
        return x == 0 ? int(std::lround(500 * std::sin(2 * M_PI * k / 20.0))) : (k < 100 ? 0 : 9);
    });
    d->m_info.startFrame = 50;
    d->m_info.endFrame = 150;
    CRmWave* sine = d->AddPointWave(QPoint(0, 0));
    sine->SetColor(0x0000FF);  // red
    d->AddPointWave(QPoint(1, 0))->SetColor(0x00FF00);
    ASSERT_TRUE(Doc().Commands().Run(ID_AUTOCORRELATION));
    CDlgAutocorrelation* w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "AutoCorrelation: " + d->GetName());
    // A range of 101 frames: 100 lags over frames 0..99.
    EXPECT_EQ(w->Lags(), 100);
    ASSERT_EQ(w->Values().size(), 2u);
    EXPECT_EQ(w->Values()[0], Autocorrelation(sine->GetValues(), 100));
    EXPECT_NEAR(w->Values()[0][20] / w->Values()[0][0], 1.0, 0.02);
    // The sine draws in its colour; the zero wave (r[0] = 0) draws nothing.
    const QColor c0(int(w->Colors()[0] & 0xFF), int((w->Colors()[0] >> 8) & 0xFF),
                    int((w->Colors()[0] >> 16) & 0xFF));
    const QColor c1(int(w->Colors()[1] & 0xFF), int((w->Colors()[1] >> 8) & 0xFF),
                    int((w->Colors()[1] >> 16) & 0xFF));
    EXPECT_GT(PixelsOf(w->Plot(), c0), 100);
    EXPECT_EQ(PixelsOf(w->Plot(), c1), 0);
    // A second command for the measurement opens nothing more.
    Doc().Commands().Run(ID_AUTOCORRELATION);
    int open = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<CDlgAutocorrelation*>(t); a && a->IsOpen())
            ++open;
    EXPECT_EQ(open, 1);
    // One lag: no curve; "Update" takes the new range.
    d->m_info.endFrame = 51;
    w->OnUpdate();
    EXPECT_EQ(w->Lags(), 1);
    EXPECT_EQ(PixelsOf(w->Plot(), c0), 0);
    QPointer<CDlgAutocorrelation> guard(w);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return guard.isNull(); }));
}
