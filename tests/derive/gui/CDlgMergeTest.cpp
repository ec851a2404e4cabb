// The merge window offscreen: nothing posted before data 2, the size check,
// the live merge, Add with a negative gain and its counter, the overwrite of
// the base in place (the same values as a new creation at any alignment),
// the errors without data 2, and the merge ending when data 2 is deleted.
#include "derive/gui/CDlgMerge.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "derive/Derivation.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "processing/gui/CCalcView.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

DataShape Named(const char* name, int w, int base)
{
    DataShape s;
    s.name = name;
    s.path = std::string("/tmp/derive/") + name + ".gsd";
    s.width = w;
    s.frames = 3;
    s.value = [base](int k, int x, int y) {
        return std::int16_t(k < 0 ? 1000 : base + x + 10 * y + 100 * k);
    };
    return s;
}

class MergeWindow : public ::testing::Test {
protected:
    MergeWindow()
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        derive::SetAddDataHook([this](std::unique_ptr<CRmData> d) {
            added.push_back(d.get());
            doc.AppendData(std::move(d));
        });
        derive::InstallMergeWindowLinks(doc);
        derive::InstallMergeHandlers(doc, [this](CRmData* d) { redrawn.push_back(d); });
        a = doc.AppendData(Make(Named("A", 10, 0)));
        b = doc.AppendData(Make(Named("B", 10, 7)));
        c = doc.AppendData(Make(Named("C", 12, 7)));
        doc.SetCurrentData(a);
    }
    ~MergeWindow() override
    {
        doc.DeleteAllObjects();
        derive::SetAddDataHook(nullptr);
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    CDlgMerge* Open()
    {
        derive::OnShowMergeWindow(doc, nullptr);
        return a->m_mergeWindow.get();
    }
    void Choose(CDlgMerge* w, const char* name)
    {
        auto* list = w->findChild<QComboBox*>("1171");
        list->setCurrentIndex(list->findText(name));
        w->OnDataChange();
    }
    static void Pump() { QCoreApplication::processEvents(); }

    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
    CTarqoDoc doc;
    CRmData *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<CRmData*> added, redrawn;
    msg::ScopedMessageCapture messages;
};

}  // namespace

TEST_F(MergeWindow, ChoosingDataTwoMergesLiveAndSizeIsChecked)
{
    CDlgMerge* w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle(), "Data Merge:A");
    auto* gain = w->findChild<QLineEdit*>("1168");
    EXPECT_EQ(gain->text(), "1.00");
    // Controls changed before any data 2 is chosen post nothing.
    w->OnSpin(1512, true);
    Pump();
    EXPECT_EQ(a->m_info.mergeOn, 0);

    Choose(w, "C");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0577]: Please Select same size data!");
    EXPECT_EQ(w->Data2(), nullptr);

    Choose(w, "B");
    Pump();
    EXPECT_EQ(a->m_info.mergeOn, 1);
    EXPECT_EQ(a->m_info.mergePartner, b);
    EXPECT_DOUBLE_EQ(a->m_info.mergeParams.rotation, 1.0);  // the spin's step
    // Zoom x's spin also sets zoom y; zoom y's spin only zoom y.
    w->OnSpin(1513, true);
    w->OnSpin(1514, false);
    Pump();
    EXPECT_DOUBLE_EQ(a->m_info.mergeParams.zoomX, 1.01);
    EXPECT_DOUBLE_EQ(a->m_info.mergeParams.zoomY, 1.0);
    // The spin stops at 180; a typed value beyond is used.
    auto* rotation = w->findChild<QLineEdit*>("1006");
    rotation->setText("180.00");
    w->OnSpin(1512, true);
    EXPECT_EQ(rotation->text(), "180.00");
}

TEST_F(MergeWindow, AddWithNegativeGainEndsTheMergeAndCounts)
{
    for (int round = 0; round < 2; ++round) {
        CDlgMerge* w = Open();
        ASSERT_TRUE(w);
        Choose(w, "B");
        auto* gain = w->findChild<QLineEdit*>("1168");
        gain->setText("-1");
        emit gain->textEdited("-1");  // typed
        w->ApplyOperation(false);
        Pump();
        EXPECT_EQ(a->m_mergeWindow.get(), nullptr);  // the merge ended
        EXPECT_EQ(a->m_info.mergeOn, 0);
        EXPECT_EQ(a->m_info.mergePartner, nullptr);
    }
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->GetName(), "A-B");
    EXPECT_EQ(added[1]->GetName(), "A-B(1)");
    EXPECT_EQ(added[0]->m_info.mergeOn, 0);
    EXPECT_EQ(At(*added[0], 1, 3, 2), std::int16_t(At(*a, 1, 3, 2) - At(*b, 1, 3, 2)));
    // Reopening shows the last applied gain.
    CDlgMerge* w = Open();
    EXPECT_EQ(w->findChild<QLineEdit*>("1168")->text(), "-1.00");
}

TEST_F(MergeWindow, OverwriteAddsInPlaceWithTheBorderRuleAndTheCalculationPageShowsIt)
{
    // The window of a canvas whose main window holds the Calculation page.
    QWidget mainWindow;
    auto* canvas = new QWidget(&mainWindow);
    auto* page = new CCalcView(doc, &app.GetProfile(), &mainWindow);
    page->ShowHistory(a);
    derive::OnShowMergeWindow(doc, canvas);
    CDlgMerge* w = a->m_mergeWindow.get();
    ASSERT_TRUE(w);
    Choose(w, "B");
    w->findChild<QRadioButton*>("1226")->click();  // overwrite
    w->findChild<QLineEdit*>("1169")->setText("1");  // x shift 1: column c takes B's column c - 1
    std::vector<std::int16_t> before;
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) before.push_back(At(*a, k, x, y));
    w->findChild<QPushButton*>("1055")->click();  // Add
    Pump();

    EXPECT_TRUE(added.empty());
    // B's sample is missing where its whole-pixel point lies on its 1-pixel
    // border or outside: columns 0 and 1 (c - 1 < 1), the first and the last
    // row. Elsewhere A + B. The background stays.
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x, ++i) {
                const bool missing = x < 2 || y < 1 || y > 6;
                const std::int16_t want =
                    missing ? std::int16_t(0) : std::int16_t(before[i] + At(*b, k, x - 1, y));
                ASSERT_EQ(At(*a, k, x, y), want) << k << "," << x << "," << y;
            }
    EXPECT_EQ(At(*a, -1, 4, 4), 1000);
    ASSERT_EQ(a->m_history.size(), 1u);
    EXPECT_EQ(a->m_history[0]->type, HIST_ADD_MERGE);
    auto* history = page->findChild<QListWidget*>("1093");
    ASSERT_EQ(history->count(), 1);
    EXPECT_EQ(history->item(0)->text().toStdString(), a->m_history[0]->GetText());
    EXPECT_EQ(a->m_mergeWindow.get(), nullptr);  // the merge ended
}

// Overwrite + Add changes the base as "new creation" + Add of the same
// settings makes its new measurement: the shift, rotation and zooms applied
// alike, the same cells down to the edges of data 2's ROI. Only a pixel whose
// whole-pixel point lies on or outside data 2's 1-pixel border differs: in
// place it becomes 0. Zoom 0.5 puts the place of pixel (4, 2) exactly on data
// 2's first row (column 3, row 0): the creator's cell is there, and so is
// the in-place one.
TEST_F(MergeWindow, OverwriteAddEqualsNewCreationAddAtEveryZoom)
{
    struct Case {
        const char *x, *y, *rotation, *zoomX, *zoomY;
        int shiftX, shiftY;  // the whole part of the creator's shift (-x, +y)
    };
    const Case cases[] = {
        {"-1.50", "0.75", "10.00", "2.00", "2.00", 1, 0},
        {"0.00", "0.00", "0.00", "0.50", "0.50", 0, 0},
        {"2.00", "-1.00", "-30.00", "2.00", "1.25", -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("zoom ") + c.zoomX + " x " + c.zoomY);
        auto apply = [&](const char* radio) {
            CDlgMerge* w = Open();
            EXPECT_TRUE(w);
            if (!w)
                return;
            Choose(w, "B");
            const std::pair<const char*, const char*> edits[] = {
                {"1169", c.x}, {"1005", c.y}, {"1006", c.rotation}, {"1007", c.zoomX}, {"1008", c.zoomY}};
            for (const auto& [id, text] : edits) w->findChild<QLineEdit*>(id)->setText(text);
            w->findChild<QRadioButton*>(radio)->click();
            w->findChild<QPushButton*>("1055")->click();  // Add
            Pump();
        };
        added.clear();
        apply("1227");  // new creation
        ASSERT_EQ(added.size(), 1u);
        const CRmData& made = *added[0];
        std::vector<std::int16_t> before;
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) before.push_back(At(*a, k, x, y));
        apply("1226");  // overwrite
        ASSERT_EQ(added.size(), 1u);
        std::size_t i = 0;
        int sampled = 0;
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x, ++i) {
                    const int px = x + c.shiftX, py = y + c.shiftY;
                    const bool border = px < 1 || px > 8 || py < 1 || py > 6;
                    const std::int16_t want = border ? std::int16_t(0) : At(made, k, x, y);
                    ASSERT_EQ(At(*a, k, x, y), want) << k << "," << x << "," << y;
                    sampled += !border && want != before[i];
                }
        EXPECT_GT(sampled, 3 * 12);
        if (std::string(c.zoomX) == "0.50") {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(At(*a, k, 4, 2),
                          std::int16_t(before[std::size_t((k * 8 + 2) * 10 + 4)] + At(*b, k, 3, 0)));
        }
    }
}

TEST_F(MergeWindow, WithoutDataTwoAndWhenDataTwoGoes)
{
    CDlgMerge* w = Open();
    w->ApplyOperation(true);
    w->OnFitting();
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0575]: Please Select Data2!");
    EXPECT_TRUE(added.empty());

    Choose(w, "B");
    Pump();
    ASSERT_EQ(a->m_info.mergePartner, b);
    doc.DestroyData(b);
    Pump();
    EXPECT_EQ(a->m_mergeWindow.get(), nullptr);
    EXPECT_EQ(a->m_info.mergePartner, nullptr);
    EXPECT_EQ(a->m_info.mergeOn, 0);
}
