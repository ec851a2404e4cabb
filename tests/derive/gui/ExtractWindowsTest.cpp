// The three extraction windows offscreen: settings from and to the profile,
// the frame "Set" held in the displayed range, the create messages and the
// names they give, the region window's checks and polygon clicks.
#include "derive/gui/ExtractWindows.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "derive/Derivation.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using derivefx::Make;
using derivefx::DataShape;

class ExtractWindows : public ::testing::Test {
protected:
    ExtractWindows()
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        derive::SetAddDataHook([this](std::unique_ptr<CRmData> d) {
            added.push_back(d.get());
            doc.AppendData(std::move(d));
        });
        DataShape s;
        s.name = "X";
        s.width = 70;
        s.height = 66;
        s.frames = 30;
        s.value = [](int k, int x, int y) {
            return std::int16_t(k < 0 ? 1000 + x : (k * 7 + x * 3 + y) % 41 - 20);
        };
        source = doc.AppendData(Make(s));
        doc.SetCurrentData(source);
    }
    ~ExtractWindows() override
    {
        doc.DeleteAllObjects();
        derive::SetAddDataHook(nullptr);
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    QLineEdit* EditOf(QWidget& w, const char* id) { return w.findChild<QLineEdit*>(id); }

    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
    CTarqoDoc doc;
    CRmData* source = nullptr;
    std::vector<CRmData*> added;
    msg::ScopedMessageCapture messages;
};

}  // namespace

TEST_F(ExtractWindows, ThresholdBySdCreatesAndStoresItsSettings)
{
    CDlgThresBySD w(doc, nullptr);
    doc.SetMessageHandler(WM_THRES_BY_SD_CREATE, [&](const view::PrivateMessage&) {
        derive::OnThresBySdCreate(doc, w);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.windowTitle(), "Remove by SD(X)");
    EXPECT_EQ(w.m_startFrame, 10);
    EXPECT_EQ(w.m_endFrame, 20);
    EXPECT_EQ(w.ReferencePoint(1), QPoint(60, 10));
    // Typed frames are held inside the displayed range.
    EditOf(w, "1103")->setText("3");
    EditOf(w, "1104")->setText("500");
    w.OnSetFrames();
    EXPECT_EQ(w.m_startFrame, 3);
    EXPECT_EQ(w.m_endFrame, 29);
    w.OnCreate();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X_ThresByEachSD2");
    EXPECT_EQ(doc.GetCurrentData(), source);
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(app.GetProfile().GetInt("ExtractSD", "EndRange", 0), 29);

    w.OnMode(0);
    EditOf(w, "1565")->setText("0.7");
    w.OnSetUnion();
    w.OnCreate();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1]->GetName(), "X_ThresByAll699");
    EXPECT_EQ(app.GetProfile().GetString("ExtractSD", "UnionVal", ""), "0.7");
}

TEST_F(ExtractWindows, ExtractByIntensityNamesByThresholdAndCloses)
{
    CDlgExtractByIntensity w(doc, nullptr);
    doc.SetMessageHandler(WM_EXTRACT_BY_INTENSITY_CREATE, [&](const view::PrivateMessage&) {
        derive::OnExtractByIntensityCreate(doc, w);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EditOf(w, "1290")->setText("1040");
    w.OnSet();
    EXPECT_EQ(w.m_threshold, 1040);
    // The thousands digit goes down, the ones digit up.
    w.OnDigit(1000, -1);
    w.OnDigit(1, +1);
    EXPECT_EQ(w.m_threshold, 41);
    EditOf(w, "1290")->setText("abc");
    w.OnSet();
    EXPECT_EQ(w.m_threshold, 41);
    w.OnCreate();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X-ExtractIntensity-41");
    EXPECT_FALSE(w.IsOpen());
}

TEST_F(ExtractWindows, RegionWindowChecksShapesAndPolygons)
{
    CDlgRemoveROI w(doc, nullptr);
    doc.SetMessageHandler(WM_EXTRACT_ROI_CREATE, [&](const view::PrivateMessage&) {
        derive::OnExtractRoiCreate(doc, w, false, 0, 0);
        return std::intptr_t(0);
    });
    doc.SetMessageHandler(WM_EXTRACT_ROI_DFF_CREATE, [&](const view::PrivateMessage& m) {
        derive::OnExtractRoiCreate(doc, w, true, std::int32_t(m.wParam), std::int32_t(m.lParam));
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.windowTitle(), "Extract ROI(X)");
    // The rectangle (10, 10)-(60, 60) fits the 70 x 66 ROI and stays.
    EXPECT_EQ(w.m_shape.x2, 60);
    w.OnShape(1);
    EditOf(w, "1584")->setText("10");
    EditOf(w, "1585")->setText("80");
    w.OnSetRectangle();
    EXPECT_EQ(w.ErrorText(false), "Error:Left-Top(Y)");
    EditOf(w, "1585")->setText("10");
    w.OnSetRectangle();
    EXPECT_EQ(w.ErrorText(false), " ");
    w.OnShape(2);
    EditOf(w, "1009")->setText("40");
    w.OnSetCircle();
    EXPECT_EQ(w.ErrorText(true), "Error:Raduis");

    // A polygon: three clicks, then one within 2 pixels of the first closes it.
    w.OnShape(0);
    const int z = w.m_zoom;
    auto at = [z](int x, int y) { return QPoint(10 + x * z, 10 + y * z); };
    w.ClickImage(at(5, 5));
    w.ClickImage(at(40, 5));
    w.OnCreate();  // nothing while the polygon is open
    EXPECT_TRUE(added.empty());
    w.ClickImage(at(20, 40));
    w.ClickImage(at(6, 6));
    ASSERT_EQ(w.m_shape.vertices.size(), 4u);
    EXPECT_EQ(w.m_shape.vertices.back(), QPoint(5, 5));
    EXPECT_FALSE(w.m_polygonOpen);
    // dF/Fmax with Fmax 0 does nothing; then with a usable one it creates.
    EditOf(w, "1667")->setText("0");
    w.OnCreateDff();
    EXPECT_TRUE(added.empty());
    EditOf(w, "1667")->setText("2000");
    w.OnCreateDff();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X-ExtractROI2");
    EXPECT_EQ(added[0]->m_info.fmax, 2000);
    EXPECT_TRUE(w.IsOpen());
    w.OnCreate();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1]->GetName(), "X-ExtractROI");
    EXPECT_FALSE(w.IsOpen());
}

TEST_F(ExtractWindows, DeleteKeyTakesThePolygonsLastVertexWhereverTheFocusIs)
{
    CDlgRemoveROI w(doc, nullptr);
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    w.OnShape(0);
    const int z = w.m_zoom;
    auto at = [z](int x, int y) { return QPoint(10 + x * z, 10 + y * z); };
    for (const QPoint p : {at(5, 5), at(40, 5), at(20, 40)}) w.ClickImage(p);
    ASSERT_EQ(w.m_shape.vertices.size(), 3u);
    QLineEdit* fmax = EditOf(w, "1667");
    fmax->setText("2000");
    fmax->setCursorPosition(0);
    auto pressDelete = [](QWidget* target) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // On an edit box and on the window itself; the first vertex always stays.
    pressDelete(fmax);
    EXPECT_EQ(w.m_shape.vertices, (std::vector<QPoint>{QPoint(5, 5), QPoint(40, 5)}));
    EXPECT_EQ(fmax->text(), "2000");
    pressDelete(&w);
    EXPECT_EQ(w.m_shape.vertices, std::vector<QPoint>{QPoint(5, 5)});
    pressDelete(fmax);
    EXPECT_EQ(w.m_shape.vertices.size(), 1u);
    EXPECT_EQ(fmax->text(), "2000");
    w.DestroyWindow();
}
