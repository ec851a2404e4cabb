// The pages and windows that follow the canvas: a click on the canvas
// refills the Calculation page's second-data lists and removes the partner
// mark, a page step hands the current measurement to the open map windows,
// and the threshold-by-SD window takes a measurement chosen on the canvas.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "derive/gui/ExtractWindows.h"
#include "processing/gui/CCalcView.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>

namespace {

class FollowTheCanvasTest : public StartedAppTest {
protected:
    // A measurement named `stem` on the canvas (current).
    CRmData* Add(CTarqoView& view, const std::string& stem)
    {
        CRmData* d = apptest::AddMeasurement(view, "cpf", stem, 16, 12, 40, [](int k, int p) {
            return std::int16_t(100 + (k % 10) * 20 + p % 7);
        });
        if (d)
            d->m_info.displayName = stem;
        return d;
    }
    // A press and release of the left button at a canvas point.
    static void Click(CTarqoView& view, QPoint canvasPoint)
    {
        const QPointF local = canvasPoint - view.ScrollPosition();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, local, view.viewport()->mapToGlobal(local), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &e);
        }
    }
    static QStringList Items(const QComboBox& combo)
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
        return out;
    }
};

}  // namespace

TEST_F(FollowTheCanvasTest, CanvasClickRefillsTheListsAndRemovesThePartnerMark)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(sheet && page);
    auto* data2 = page->findChild<QComboBox*>("1087");
    ASSERT_TRUE(data2);

    CRmData* a = Add(view, "a");
    CRmData* b = Add(view, "b");
    sheet->ShowPage(CInfoSheet::CalculationPage);
    ASSERT_EQ(data2->count(), 2);
    // Data 2 := b: b is marked as the partner.
    const int bItem = data2->findText(QString::fromStdString(b->GetName()));
    ASSERT_GE(bItem, 0);
    data2->setCurrentIndex(bItem);
    emit data2->activated(bItem);
    ASSERT_EQ(view.Doc().GetMarkedData(), b);

    // A third measurement arrives; then a click on a's image on the canvas.
    ASSERT_TRUE(Add(view, "c"));
    Click(view, a->GetImageRect().center());
    ASSERT_EQ(view.GetCurrentData(), a);
    QStringList listed;
    for (const auto& d : view.GetDataList()) listed << QString::fromStdString(d->GetName());
    EXPECT_EQ(listed.size(), 3);
    EXPECT_EQ(Items(*data2), listed);
    EXPECT_EQ(data2->currentIndex(), -1);
    EXPECT_EQ(view.Doc().GetMarkedData(), nullptr);
}

TEST_F(FollowTheCanvasTest, AStepHandsTheCurrentMeasurementToTheOpenMapWindows)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(page);
    CRmData* a = Add(view, "ma");
    ASSERT_TRUE(frame.OnCommand(ID_SHOW_ACTIVATION_MAP));
    CModelessWindow* map = nullptr;
    for (const auto& w : view.Windows().Windows())
        if (w->IsOpen())
            map = w.get();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->GetData(), a);

    // The map shows a second measurement; then the first becomes current
    // without the map hearing of it, and "Inverse" on the page runs on it:
    // the map follows.
    CRmData* b = Add(view, "mb");
    view.PassCurrentDataToMapWindows();
    ASSERT_EQ(map->GetData(), b);
    view.Doc().SetCurrentData(a);
    page->RefreshForSelection();
    auto* inverse = page->findChild<QPushButton*>("1187");
    ASSERT_TRUE(inverse && inverse->isEnabled());
    inverse->click();
    ASSERT_EQ(a->m_history.size(), 1u);
    EXPECT_EQ(map->GetData(), a);
    map->DestroyWindow();
}

TEST_F(FollowTheCanvasTest, ThresholdBySdWindowTakesTheMeasurementChosenOnTheCanvas)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    CRmData* a = Add(view, "sa");
    CRmData* b = Add(view, "sb");
    view.Doc().SetCurrentData(a);
    ASSERT_TRUE(frame.OnCommand(ID_EXTRACT_OVER_SD));
    CDlgThresBySD* sd = view.Windows().Find<CDlgThresBySD>();
    ASSERT_TRUE(sd && sd->IsOpen());
    ASSERT_EQ(sd->GetData(), a);

    Click(view, b->GetImageRect().center());
    ASSERT_EQ(view.GetCurrentData(), b);
    EXPECT_EQ(sd->GetData(), b);
    EXPECT_EQ(sd->windowTitle().toStdString(), "Remove by SD(" + b->GetName() + ")");
    // "Create new data" derives from b.
    const std::size_t before = view.GetDataList().size();
    sd->OnCreate();
    ASSERT_EQ(view.GetDataList().size(), before + 1);
    EXPECT_EQ(view.GetDataList().back()->GetName().rfind(b->GetName() + "_ThresBy", 0), 0u)
        << view.GetDataList().back()->GetName();
    sd->DestroyWindow();
}
