// The three extraction windows offscreen: settings from and to the profile,
// the frame "Set" held in the displayed range, the create messages and the
// names they give, the region window's checks and polygon clicks, the
// windows' texts, the controls each mode or shape enables, the grey preview
// and its legend.
#include "derive/gui/ExtractWindows.h"

#include "canvas/CRmWave.h"

#include "../DeriveFixture.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "derive/Derivation.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using derivefx::Make;
using derivefx::DataShape;

// Drives the three extraction windows without a screen and checks what they store, show and
// create. A test opens a window on the fixture's source and types, clicks or calls its handlers. A
// create request goes as a private message to the document, where the test's handler calls the
// matching derive function. The result comes back through the add-data hook, which lists it in
// added and gives it to the document. A test that expects new data must therefore register its
// handler before it asks for creation. The profile lies in a temporary folder, so settings start
// empty for every test.
class ExtractWindows : public ::testing::Test {
protected:
    ExtractWindows()
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        // The raw pointer is noted before the move, since d is null afterwards. The document owns
        // the measurement; added merely observes it.
        derive::SetAddDataHook([this](std::unique_ptr<CRmData> d) {
            added.push_back(d.get());
            doc.AppendData(std::move(d));
        });
        DataShape s;
        s.name = "X";
        s.width = 70;
        s.height = 66;
        s.frames = 30;
        // The level for negative k rises by 1 per column from 1000, and the frames add -20 to 20
        // to it. A threshold of 1040 thus splits the image: columns up to 19 stay below it (1019 +
        // 20 = 1039) and columns from 61 on stay above it (1061 - 20 = 1041).
        s.value = [](int k, int x, int y) {
            return std::int16_t(k < 0 ? 1000 + x : (k * 7 + x * 3 + y) % 41 - 20);
        };
        source = doc.AppendData(Make(s));
        doc.SetCurrentData(source);
    }
    ~ExtractWindows() override
    {
        // The measurements go while the application instance is still set. The hook captures this
        // and so must be cleared before the fixture dies, or a later creation would call into a
        // dead object.
        doc.DeleteAllObjects();
        derive::SetAddDataHook(nullptr);
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    // Controls are found by their number as object name, and a number has meaning within one
    // window alone: "1290" is the threshold in the intensity window but the percentage in the
    // region window. A wrong number or a control of another class gives null.
    QLineEdit* EditOf(QWidget& w, const char* id) { return w.findChild<QLineEdit*>(id); }

    testenv::ScopedDataRoot root;
    // Members are destroyed in reverse order, so the folder with the profile outlives the
    // application, and the application outlives the document.
    testenv::TempDir dir;
    CTarqoApp app;
    CTarqoDoc doc;
    CRmData* source = nullptr;
    // In order of creation, which the tests rely on when they index it. The pointers are valid as
    // long as the document keeps the measurements.
    std::vector<CRmData*> added;
    msg::ScopedMessageCapture messages;
};

}  // namespace

TEST_F(ExtractWindows, ThresholdBySdCreatesAndStoresItsSettings)
{
    CDlgThresBySD w(doc, nullptr);
    // The window itself derives nothing: OnCreate ends in this message, and without a handler
    // added would stay empty.
    doc.SetMessageHandler(WM_THRES_BY_SD_CREATE, [&](const view::PrivateMessage&) {
        derive::OnThresBySdCreate(doc, w);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.windowTitle(), "Remove by SD(X)");
    // With nothing in the profile the range opens at frames 10 to 20, which fits the source's 30
    // frames.
    EXPECT_EQ(w.m_startFrame, 10);
    EXPECT_EQ(w.m_endFrame, 20);
    EXPECT_EQ(w.ReferencePoint(1), QPoint(60, 10));
    // Typed frames are held inside the displayed range.
    EditOf(w, "1103")->setText("3");
    // Of frames 0 to 29, the typed 3 is kept as it is and 500 becomes 29.
    EditOf(w, "1104")->setText("500");
    w.OnSetFrames();
    EXPECT_EQ(w.m_startFrame, 3);
    EXPECT_EQ(w.m_endFrame, 29);
    w.OnCreate();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X_ThresByEachSD2");
    // Appending the result must not leave it current: the window goes on working on its source and
    // can create again, as it does below.
    EXPECT_EQ(doc.GetCurrentData(), source);
    EXPECT_TRUE(w.IsOpen());
    // The profile gets the limited value 29, not the typed 500.
    EXPECT_EQ(app.GetProfile().GetInt("ExtractSD", "EndRange", 0), 29);

    // Mode 0 uses one value for the whole image, taken over from its edit box by OnSetUnion; the
    // name changes from the "Each" to the "All" form with it.
    w.OnMode(0);
    EditOf(w, "1565")->setText("0.7");
    w.OnSetUnion();
    w.OnCreate();
    ASSERT_EQ(added.size(), 2u);
    // The name ends in 699, not 700, which fits a value times 1000 that is cut to an integer: 0.7
    // has no exact binary form and lies slightly below. The profile keeps the text as typed, so
    // the two differ on purpose of the check.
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
    // The steps add to the stored threshold: 1040 - 1000 = 40, then 40 + 1 = 41.
    w.OnDigit(1, +1);
    EXPECT_EQ(w.m_threshold, 41);
    EditOf(w, "1290")->setText("abc");
    w.OnSet();
    // Text that is no number leaves the last accepted threshold, and the name below is built from
    // it.
    EXPECT_EQ(w.m_threshold, 41);
    w.OnCreate();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetName(), "X-ExtractIntensity-41");
    // Creating closes this window, unlike the SD window, which stays open for further results.
    EXPECT_FALSE(w.IsOpen());
}

TEST_F(ExtractWindows, RegionWindowChecksShapesAndPolygons)
{
    CDlgRemoveROI w(doc, nullptr);
    doc.SetMessageHandler(WM_EXTRACT_ROI_CREATE, [&](const view::PrivateMessage&) {
        derive::OnExtractRoiCreate(doc, w, false, 0, 0);
        return std::intptr_t(0);
    });
    // The dF/Fmax request carries its two numbers in the message's parameters; the plain request
    // above needs none and passes zeros.
    doc.SetMessageHandler(WM_EXTRACT_ROI_DFF_CREATE, [&](const view::PrivateMessage& m) {
        derive::OnExtractRoiCreate(doc, w, true, std::int32_t(m.wParam), std::int32_t(m.lParam));
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.windowTitle(), "Extract ROI(X)");
    // The rectangle (10, 10)-(60, 60) fits the 70 x 66 ROI and stays.
    EXPECT_EQ(w.m_shape.x2, 60);
    // The shape kinds are 0 for the polygon, 1 for the rectangle and 2 for the circle.
    w.OnShape(1);
    EditOf(w, "1584")->setText("10");
    // Row 80 lies outside the 66 rows and also below the rectangle's bottom at 60.
    EditOf(w, "1585")->setText("80");
    w.OnSetRectangle();
    EXPECT_EQ(w.ErrorText(false), "Error:Left-Top(Y)");
    EditOf(w, "1585")->setText("10");
    w.OnSetRectangle();
    // A cleared error is a single space, not an empty text. ErrorText(false) reads the rectangle's
    // message, ErrorText(true) the circle's.
    EXPECT_EQ(w.ErrorText(false), " ");
    w.OnShape(2);
    // A radius of 40 fits nowhere: the diameter of 80 exceeds both the 70 columns and the 66 rows.
    EditOf(w, "1009")->setText("40");
    w.OnSetCircle();
    EXPECT_EQ(w.ErrorText(true), "Error:Raduis");

    // A polygon: three clicks, then one within 2 pixels of the first closes it.
    w.OnShape(0);
    const int z = w.m_zoom;
    // Turns an image pixel into a window position: the image starts at (10, 10) and each pixel
    // takes z by z screen pixels. With z = 2, pixel (5, 5) is clicked at (20, 20).
    auto at = [z](int x, int y) { return QPoint(10 + x * z, 10 + y * z); };
    w.ClickImage(at(5, 5));
    w.ClickImage(at(40, 5));
    w.OnCreate();  // nothing while the polygon is open
    EXPECT_TRUE(added.empty());
    w.ClickImage(at(20, 40));
    w.ClickImage(at(6, 6));
    // The closing click at (6, 6) is not stored itself; the first vertex is repeated instead, so
    // three corners give four entries ending in (5, 5).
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
    // The dF/Fmax creation leaves the window open, so the same polygon can serve the plain
    // creation next, which closes it.
    EXPECT_TRUE(w.IsOpen());
    w.OnCreate();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1]->GetName(), "X-ExtractROI");
    EXPECT_FALSE(w.IsOpen());
}

// "Create New Data ( dF/Fmax )" pressed with an Fmax or threshold it cannot
// take says why and creates nothing; text that is no number does nothing.
TEST_F(ExtractWindows, RegionWindowSaysWhyItRefusesAnFmaxOrThreshold)
{
    CDlgRemoveROI w(doc, nullptr);
    doc.SetMessageHandler(WM_EXTRACT_ROI_DFF_CREATE, [&](const view::PrivateMessage& m) {
        derive::OnExtractRoiCreate(doc, w, true, std::int32_t(m.wParam), std::int32_t(m.lParam));
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    // The rectangle has usable corners from the start, so the create button is enabled without
    // drawing anything.
    w.findChild<QAbstractButton*>("1346")->click();  // Rectangle
    auto* create = w.findChild<QAbstractButton*>("1568");
    ASSERT_TRUE(create && create->isEnabled());
    const std::string refusal = "Error[DLG 0662]: Fmax must be 1 to 32767 and Threshold 0 to 100000 %.";
    struct Case {
        const char* fmax;
        const char* percent;
        bool told;
    };
    // 70000 would wrap to 4464 in 16 bits and look like a usable Fmax, so the range must be
    // checked on the full number. The minus sign of -5 is treated like text: no message.
    for (const Case& c : {Case{"0", "25", true}, Case{"32768", "25", true}, Case{"70000", "25", true},
                          Case{"2000", "100001", true}, Case{"-5", "25", false}, Case{"abc", "25", false},
                          Case{"2000", "", false}}) {
        SCOPED_TRACE(std::string(c.fmax) + " / " + c.percent);
        // Without this, the reports of earlier cases would be compared again.
        messages.Clear();
        EditOf(w, "1667")->setText(c.fmax);
        EditOf(w, "1290")->setText(c.percent);
        create->click();
        EXPECT_TRUE(added.empty());
        EXPECT_EQ(messages.Messages(), c.told ? std::vector<std::string>{refusal} : std::vector<std::string>{});
    }
    // Both upper limits at once are still accepted; 32767 is the largest 16-bit value.
    EditOf(w, "1667")->setText("32767");
    EditOf(w, "1290")->setText("100000");
    create->click();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->m_info.fmax, 32767);
    w.OnCloseButton();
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
    // With the cursor in front, an edit box that handled Delete itself would turn "2000" into
    // "000". The unchanged text shows that the window takes the key first.
    fmax->setCursorPosition(0);
    auto pressDelete = [](QWidget* target) {
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // enough.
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

namespace {

std::vector<QString> LabelTexts(const QWidget& w)
{
    std::vector<QString> out;
    // The search covers nested and hidden labels too, so a text found here need not be visible.
    for (const QLabel* l : w.findChildren<QLabel*>()) out.push_back(l->text());
    return out;
}

QLabel* LabelOf(QWidget& w, const char* id) { return w.findChild<QLabel*>(id); }

}  // namespace

TEST_F(ExtractWindows, EachWindowShowsItsTexts)
{
    // Neither SetData nor Create is called: the labels must exist as soon as a window is
    // constructed.
    CDlgThresBySD sd(doc, nullptr);
    CDlgExtractByIntensity intensity(doc, nullptr);
    CDlgRemoveROI region(doc, nullptr);
    struct Case {
        QWidget* window;
        std::vector<const char*> texts;
    };
    // Spelling, spaces and line breaks are compared exactly, so a changed label needs the same
    // change here.
    const Case cases[] = {
        {&sd,
         {"Refernce Point", "(1). Drag a mouse to chose points on image.", "Wave Gain",
          "(2). Drag a maouse to setting base range on wave chart.", "(3). Select mode", "Start Frm",
          " End Frm", "SD ", "%"}},
        {&intensity,
         {"(1). Drag a mouse to chose points on image.", "Wave Gain",
          "(2). Enter threshold\n        of Intensity.\n         ( 1-16000)", "(3)", "1", "10", "100",
          "1000"}},
        {&region,
         {"(1) Image", "(2). Refernce Wave by drag.", "Gain", "(3) Create ROI area", "(4)", "Zoom",
          "Left-Top", "Right-Bottom", "Center", "Radius", "pix", "Fmax ", "Threshold",
          "The outside of the polygon pixel data zeroed."}},
    };
    for (const Case& c : cases) {
        const std::vector<QString> shown = LabelTexts(*c.window);
        for (const char* t : c.texts)
            EXPECT_NE(std::find(shown.begin(), shown.end(), QString(t)), shown.end())
                << c.window->windowTitle().toStdString() << ": " << t;
    }
    ASSERT_TRUE(LabelOf(sd, "1570") && LabelOf(sd, "1571"));
    EXPECT_EQ(LabelOf(sd, "1570")->text(), "SD ");
    EXPECT_EQ(LabelOf(sd, "1571")->text(), "%");
    // The step "(3)" of the intensity window is there but hidden.
    for (const QLabel* l : intensity.findChildren<QLabel*>()) {
        if (l->text() == "(3)") {
            // isHidden tells an explicitly hidden label from one whose window is merely not shown
            // yet; isVisible would be false for both. The list above makes sure that the label
            // exists.
            EXPECT_TRUE(l->isHidden());
        }
    }
}

TEST_F(ExtractWindows, ModeRadiosEnableTheirValuesWithTheirLabels)
{
    CDlgThresBySD w(doc, nullptr);
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    struct Case {
        const char* radio;
        bool unionOn;  // 1565, 1571, 1028 on; 1570, 1566 off
    };
    ASSERT_TRUE(LabelOf(w, "1570") && LabelOf(w, "1571"));
    // The first radio comes twice, so that the switch is checked in both directions and not just
    // from the opening state.
    for (const Case c : {Case{"1212", true}, Case{"1568", false}, Case{"1212", true}}) {
        w.findChild<QRadioButton*>(c.radio)->click();
        EXPECT_EQ(EditOf(w, "1565")->isEnabled(), c.unionOn) << c.radio;
        EXPECT_EQ(LabelOf(w, "1571")->isEnabled(), c.unionOn) << c.radio;
        EXPECT_EQ(w.findChild<QPushButton*>("1028")->isEnabled(), c.unionOn) << c.radio;
        EXPECT_EQ(LabelOf(w, "1570")->isEnabled(), !c.unionOn) << c.radio;
        EXPECT_EQ(w.findChild<QComboBox*>("1566")->isEnabled(), !c.unionOn) << c.radio;
    }
    w.DestroyWindow();
}

TEST_F(ExtractWindows, IntensityPreviewIsGreyAndTheLegendTellsTheIntensity)
{
    // Set before the window gets its data, since preview and legend read the frame under this
    // cursor.
    source->m_info.frameCursors[0] = 4;
    CDlgExtractByIntensity w(doc, nullptr);
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    const RmGeometry& g = source->m_geometry;
    auto intensity = [&](int x, int y) {
        // Frames lie one after another, row by row. For pixel (30, 10) at is 10 * 70 + 30 = 730,
        // and frame 4 starts at 4 * 70 * 66 = 18480. The sum is 1030 + (28 + 90 + 10) % 41 - 20 =
        // 1015. Using ROI coordinates directly works because the ROI starts at the frame's corner.
        const std::size_t at = std::size_t(y) * g.width + x;
        return source->m_background[at] + source->m_frames[4 * std::size_t(g.width) * g.height + at];
    };
    // "(%3d,%3d) = %6d    ": the point and its absolute intensity at the
    // first frame cursor.
    const QPoint p1 = w.ReferencePoint(0), p2 = w.ReferencePoint(1);
    EXPECT_EQ(w.LegendText(0).toStdString(),
              text::FormatC("(%3d,%3d) = %6d    ", p1.x(), p1.y(), intensity(p1.x(), p1.y())));
    EXPECT_EQ(w.LegendText(1).toStdString(),
              text::FormatC("(%3d,%3d) = %6d    ", p2.x(), p2.y(), intensity(p2.x(), p2.y())));

    // Below the threshold a pixel's intensity becomes 0: the darkest grey.
    EditOf(w, "1290")->setText("1040");
    w.findChild<QPushButton*>("1028")->click();
    const int z = source->GetZoom();
    ASSERT_GE(z, 1);
    const QImage& chart = w.Chart();
    // Both start values lie outside the greys 0 to 255: -1 means that no removed pixel has been
    // seen, and 256 gives way to the first kept one.
    int removed = 0, kept = 0, removedGrey = -1, darkestKept = 256;
    for (int y = 0; y < g.roiHeight; ++y)
        for (int x = 0; x < g.roiWidth; ++x) {
            // The reference points' markers stand over the image.
            if ((std::abs(x - p1.x()) < 4 && std::abs(y - p1.y()) < 4) ||
                (std::abs(x - p2.x()) < 4 && std::abs(y - p2.y()) < 4))
                continue;
            // One sample per image pixel, at the top left of its zoomed square.
            const QRgb c = chart.pixel(10 + x * z, 10 + y * z);
            ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << "," << y;
            if (intensity(x, y) < 1040) {
                ++removed;
                if (removedGrey < 0)
                    removedGrey = qRed(c);
                EXPECT_EQ(qRed(c), removedGrey) << x << "," << y;
            } else {
                ++kept;
                darkestKept = std::min(darkestKept, qRed(c));
            }
        }
    // Without enough pixels on both sides, the comparison of the greys would prove nothing.
    ASSERT_GT(removed, 100);
    ASSERT_GT(kept, 100);
    EXPECT_LT(removedGrey, darkestKept);
    w.OnCloseButton();
}

TEST_F(ExtractWindows, RegionWindowEnablesTheControlsOfItsShape)
{
    CDlgRemoveROI w(doc, nullptr);
    int creates = 0;
    doc.SetMessageHandler(WM_EXTRACT_ROI_CREATE, [&](const view::PrivateMessage&) {
        ++creates;
        derive::OnExtractRoiCreate(doc, w, false, 0, 0);
        return std::intptr_t(0);
    });
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    auto enabled = [&](const char* id) {
        QWidget* c = w.findChild<QWidget*>(id);
        // A missing control is reported by its number and then counts as disabled, instead of
        // ending the test with a null access.
        EXPECT_TRUE(c) << id;
        return c && c->isEnabled();
    };
    const std::vector<const char*> polygon = {"1424", "1055", "1392"};
    const std::vector<const char*> rectangle = {"1584", "1585", "1005", "1006", "1587", "1588", "1581"};
    const std::vector<const char*> circle = {"1586", "1008", "1009", "1589", "1590", "1591", "1582"};
    struct Case {
        const char* radio;
        int shape;
    };
    // The polygon comes after the circle on purpose: it leaves the create buttons alone, so they
    // are still enabled from before.
    for (const Case c : {Case{"1346", 1}, Case{"1580", 2}, Case{"1668", 0}, Case{"1580", 2}}) {
        w.findChild<QRadioButton*>(c.radio)->click();
        ASSERT_EQ(w.m_shape.kind, c.shape);
        for (const char* id : polygon) EXPECT_EQ(enabled(id), c.shape == 0) << c.radio << " " << id;
        for (const char* id : rectangle) EXPECT_EQ(enabled(id), c.shape == 1) << c.radio << " " << id;
        for (const char* id : circle) EXPECT_EQ(enabled(id), c.shape == 2) << c.radio << " " << id;
        // The create buttons with a rectangle or circle; left as they were
        // when the polygon is chosen (here: enabled by the circle before).
        EXPECT_TRUE(enabled("1567")) << c.radio;
        EXPECT_TRUE(enabled("1568")) << c.radio;
    }

    // Back on the polygon without one: "Create New Data" says so, creates
    // nothing and the window stays.
    w.findChild<QRadioButton*>("1668")->click();
    messages.Clear();
    w.findChild<QPushButton*>("1567")->click();
    // The request does reach the handler; the refusal comes from the derive function. That is why
    // the counter is 1 while added stays empty.
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[DLG 0602]: can not create polygon"});
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(w.IsOpen());

    // Drawing one: the create and save buttons wait until it is closed; "Clear"
    // takes them back.
    const int z = w.m_zoom;
    auto at = [z](int x, int y) { return QPoint(10 + x * z, 10 + y * z); };
    w.ClickImage(at(5, 5));
    w.ClickImage(at(40, 5));
    for (const char* id : {"1567", "1568", "1424"}) EXPECT_FALSE(enabled(id)) << id;
    w.ClickImage(at(20, 40));
    // The click on the first vertex itself closes the polygon, and only then is there something to
    // create or save.
    w.ClickImage(at(5, 5));
    for (const char* id : {"1567", "1568", "1424"}) EXPECT_TRUE(enabled(id)) << id;
    w.findChild<QPushButton*>("1392")->click();
    for (const char* id : {"1567", "1568", "1424"}) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled("1055"));
    w.DestroyWindow();
}

// "Save\npolygon data" proposes "<base>-Remove-Polygon.csv": the display
// name with the export-folder rule "current", else the data path cut before
// its last "." (nothing of a path without ".", a measurement derived from a
// derived one).
TEST_F(ExtractWindows, RegionWindowProposesThePolygonFileByTheExportRule)
{
    struct Case {
        int current;
        std::string path, proposed;
    } cases[] = {
        {0, "/d/run/X.gsd", "/d/run/X-Remove-Polygon.csv"},
        {0, "X_RotateRight90_Binning", "-Remove-Polygon.csv"},
        {1, "X_RotateRight90_Binning", "X-Remove-Polygon.csv"},
    };
    CDlgRemoveROI w(doc, nullptr);
    w.SetData(source);
    ASSERT_TRUE(w.Create());
    const int z = w.m_zoom;
    // The fourth point repeats the first and closes the polygon, which the save button needs.
    for (const QPoint& p : {QPoint(5, 5), QPoint(40, 5), QPoint(20, 40), QPoint(5, 5)})
        w.ClickImage(QPoint(10 + p.x() * z, 10 + p.y() * z));
    auto* save = w.findChild<QPushButton*>("1424");
    ASSERT_TRUE(save->isEnabled());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path + " rule " + std::to_string(k.current));
        // The rule and the path are changed while the window is open, so the name has to be worked
        // out at every click. SetPath leaves the display name X, which the third case expects.
        app.m_exportToCurrentFolder = k.current;
        source->SetPath(k.path);
        // The answer without a name lets the dialog end with no file written; the proposed name is
        // all that is checked.
        filedialog::ScopedFileAnswers answers({std::nullopt});
        save->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, k.proposed);
    }
    w.DestroyWindow();
}

// At a high wave gain each reference wave stays in its 100-pixel box: no
// wave colour between the boxes or under the second one, in any of the
// three windows.
TEST_F(ExtractWindows, ReferenceWavesStayInTheirBoxesAtAHighGain)
{
    source->m_info.waveGain = 9000;
    CDlgThresBySD sd(doc, nullptr);
    CDlgExtractByIntensity intensity(doc, nullptr);
    CDlgRemoveROI region(doc, nullptr);
    // The common base lets one body check all three windows, one open at a time.
    for (CExtractWindowBase* w : std::initializer_list<CExtractWindowBase*>{&sd, &intensity, &region}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->SetData(source);
        ASSERT_TRUE(w->Create());
        const QImage chart = w->Chart();
        ASSERT_FALSE(chart.isNull());
        const int width = CRmWave::DrawnBoxWidth(source->m_info);
        // The boxes at (40, 350) and (40, 500), both edge lines included.
        auto outside = [&](int y) { return (y > 350 + 100 && y < 500) || y > 500 + 100; };
        int stray = 0, inside = 0;
        for (int y = 340; y < chart.height(); ++y)
            for (int x = 41; x < std::min(40 + width, chart.width()); ++x) {
                const QRgb c = chart.pixel(x, y);
                // Unequal channels mark the waves; white ground and black or grey lines and text
                // have equal ones and are not counted.
                const bool coloured = qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
                if (coloured && outside(y))
                    ++stray;
                else if (coloured)
                    ++inside;
            }
        EXPECT_EQ(stray, 0);
        EXPECT_GT(inside, 0);  // the waves are drawn
        w->OnCloseButton();
    }
}
