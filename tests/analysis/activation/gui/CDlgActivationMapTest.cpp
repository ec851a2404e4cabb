// The activation map windows offscreen: opening through the command, area
// picking, tooltip, stripe handles and the labels of their fields,
// companions, files and closing.
#include "ActivationFixture.h"

#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/gui/CDlgActivationGraph.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "analysis/activation/gui/CDlgActivationPixNum.h"
#include "analysis/activation/gui/ActivationWindows.h"
#include "app/CommandTable.h"
#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using guitest::Mouse;

// Pixel (x, y) rises at frame 2 + x; columns 14.. never rise.
int Wave(int k, int x, int) { return x < 14 && k >= 2 + x ? 100 : 0; }

class ActivationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = doc.AppendData(actfix::Make(16, 12, 20, Wave));
        data->m_info.threshold = 50;
        doc.SetCurrentData(data);
        WindowSetup setup{doc, windows, nullptr};
        RegisterActivationWindows(setup);
        dlg = windows.Find<CDlgActivationMap>();
        ASSERT_TRUE(dlg);
        dlg->SetAskPath([this](QWidget*, const CDlgActivationMap::FileAsk& a) {
            asked.push_back(a);
            return answer;
        });
        dlg->SetStatusText([this](const std::string& t) { status = t; });
        dlg->SetExportToCurrentFolder([] { return false; });
    }
    void Open()
    {
        ASSERT_TRUE(doc.Commands().Query(ID_SHOW_ACTIVATION_MAP).enabled);
        ASSERT_TRUE(doc.Commands().Run(ID_SHOW_ACTIVATION_MAP));
        ASSERT_TRUE(dlg->IsOpen());
        ASSERT_TRUE(dlg->HasResult());
    }
    void Click(int id) { static_cast<QAbstractButton*>(dlg->Control(id))->click(); }
    void Recalc() { Click(1232); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    CTarqoDoc doc;
    CWindowSet windows{doc};
    CRmData* data = nullptr;
    CDlgActivationMap* dlg = nullptr;
    std::vector<CDlgActivationMap::FileAsk> asked;
    std::string answer;
    std::string status;
};

TEST_F(ActivationWindowTest, OpensComputesAndSizesTheMapWindow)
{
    Open();
    CDlgActivationMapMap* map = dlg->MapWindow();
    ASSERT_TRUE(map->IsOpen());
    EXPECT_EQ(dlg->windowTitle(), "Activation Map Ctrl( heart )");
    EXPECT_EQ(map->windowTitle(), "Activation Map( heart )");
    const ActivationResult& r = dlg->Result();
    EXPECT_EQ(r.Z, 2);  // window zoom x2 at display zoom 1
    EXPECT_EQ(map->size(), QSize(32 + 10, 24 + 50));
    // Default interval (19 - 0) / 5 = 3 frames.
    EXPECT_EQ(r.step, 3);
    EXPECT_EQ(static_cast<QLineEdit*>(dlg->Control(1203))->text(), "3.000");
    EXPECT_EQ(r.activationFrames[0], 3);
    // Opening again while open does nothing.
    EXPECT_FALSE(dlg->Create());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ActivationWindowTest, RectangleAndPolygonPicking)
{
    Open();
    CDlgActivationMapMap* map = dlg->MapWindow();
    Click(1346);  // Rectangle
    Mouse(map, QEvent::MouseButtonPress, {4, 2});
    Mouse(map, QEvent::MouseMove, {20, 10});
    Mouse(map, QEvent::MouseButtonRelease, {20, 10});
    EXPECT_EQ(dlg->Settings().areaRect, (ActivationRect{2, 1, 10, 5}));
    // A click without a move keeps the previous end corner.
    Mouse(map, QEvent::MouseButtonPress, {26, 20});
    Mouse(map, QEvent::MouseButtonRelease, {26, 20});
    EXPECT_EQ(dlg->Settings().areaRect, (ActivationRect{10, 5, 13, 10}));

    Click(1347);  // Polygon: the third click on the first vertex closes it.
    Mouse(map, QEvent::MouseButtonPress, {4, 4});
    Mouse(map, QEvent::MouseButtonPress, {20, 4});
    Mouse(map, QEvent::MouseButtonPress, {6, 5});
    EXPECT_FALSE(map->Drawing());
    EXPECT_EQ(map->ClosedPolygonCount(), 3);
    EXPECT_EQ(dlg->Settings().polygon, (std::vector<QPoint>{{2, 2}, {10, 2}, {2, 2}}));
    // At most 100 entries: the press that would add the 100th closes it.
    Mouse(map, QEvent::MouseButtonPress, {1, 1});
    for (int i = 0; i < 98; ++i)
        Mouse(map, QEvent::MouseButtonPress, {8 + i % 20, 6 + (i / 20) * 3});
    EXPECT_TRUE(map->Drawing());
    EXPECT_EQ(map->PolygonDisplay().size(), 99u);
    Mouse(map, QEvent::MouseButtonPress, {30, 20});
    EXPECT_FALSE(map->Drawing());
    EXPECT_EQ(map->ClosedPolygonCount(), 100);
    ASSERT_EQ(dlg->Settings().polygon.size(), 100u);
    EXPECT_EQ(dlg->Settings().polygon.back(), QPoint(0, 0));
    Recalc();
    EXPECT_EQ(dlg->Result().areaMask.size(), 16u * 12u);
}

// The threshold slider (position 0, threshold 128, at the top) as the keys
// and trough clicks move it: up and page up lower the position, a page only
// while ten more stay inside 0..128; the text shows 128 - position.
TEST_F(ActivationWindowTest, ThresholdSliderKeysAndPagesMoveItsOwnWay)
{
    Open();
    auto* slider = qobject_cast<QSlider*>(dlg->Control(1221));
    auto* text = qobject_cast<QLabel*>(dlg->Control(1033));
    ASSERT_TRUE(slider && text);
    EXPECT_EQ(slider->value(), 78);  // the display threshold 50
    struct Case {
        int start;
        int key;  // 0: a click in the trough
        QAbstractSlider::SliderAction click;
        int end;
    } cases[] = {
        {78, Qt::Key_Up, {}, 77},      {78, Qt::Key_Down, {}, 79},      {0, Qt::Key_Up, {}, 0},
        {128, Qt::Key_Down, {}, 128},  {30, Qt::Key_PageUp, {}, 20},    {5, Qt::Key_PageUp, {}, 5},
        {100, Qt::Key_PageDown, {}, 110}, {120, Qt::Key_PageDown, {}, 120},
        {120, 0, QAbstractSlider::SliderPageStepAdd, 120}, {11, 0, QAbstractSlider::SliderPageStepSub, 1},
        {78, Qt::Key_Left, {}, 77},    {78, Qt::Key_Right, {}, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " key " + std::to_string(c.key));
        slider->setValue(c.start);
        slider->setFocus();
        if (c.key)
            guitest::KeyTo(slider, c.key);
        else
            slider->triggerAction(c.click);
        EXPECT_EQ(slider->value(), c.end);
        EXPECT_EQ(text->text().toStdString(), text::FormatC("%3d", 128 - c.end));
    }
}

TEST_F(ActivationWindowTest, TooltipReadOut)
{
    Open();
    CDlgActivationMapMap* map = dlg->MapWindow();
    // Display (6, 4) is ROI (3, 2): activated at frame 5 (step 3: 0, 3, 6, ...).
    const int f = dlg->Result().activationFrames[2 * 16 + 3];
    ASSERT_GE(f, 0);
    Mouse(map, QEvent::MouseMove, {6, 4});
    EXPECT_EQ(map->ToolTipText().toStdString(), text::FormatC("(3,2)=%.2f", double(f)));
    // A never-activated pixel shows its coordinates only.
    Mouse(map, QEvent::MouseMove, {30, 4});
    EXPECT_EQ(map->ToolTipText(), "(15,2)");
    // Outside the picture: empty.
    Mouse(map, QEvent::MouseMove, {40, 4});
    EXPECT_EQ(map->ToolTipText(), "");
}

TEST_F(ActivationWindowTest, StripeHandleDragFillsTheFieldsAndShowsTheGraph)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1530))->setChecked(true);
    CDlgActivationGraph* graph = dlg->GraphWindow();
    ASSERT_TRUE(graph->IsOpen());
    EXPECT_EQ(graph->windowTitle(), "Stripe Information(heart)");
    // Defaults on a 16 x 12 region: (20, 20)-(-4, -8), clamped into the region.
    EXPECT_EQ(dlg->StripeStart(1), QPoint(15, 11));
    CDlgActivationMapMap* map = dlg->MapWindow();
    const QPoint handle = map->StripeDisplay(0, 1);  // the end handle
    Mouse(map, QEvent::MouseButtonPress, handle);
    Mouse(map, QEvent::MouseMove, {9, 7});
    EXPECT_EQ(static_cast<QLineEdit*>(dlg->Control(1005))->text(), "4");
    EXPECT_EQ(static_cast<QLineEdit*>(dlg->Control(1006))->text(), "3");
    Mouse(map, QEvent::MouseButtonRelease, {9, 7});
    EXPECT_EQ(dlg->Stripe(1).points.back(), QPoint(4, 3));
    EXPECT_EQ(graph->EndsText(1), "(15,11) ---> (4,3)");

    // Stripe CSV through the graph's button.
    testenv::TempDir dir;
    answer = (dir / "s.csv").string();
    graph->OnExportCsv(1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().defaultName, "/tmp/act/heart-ActivationGraph.csv");
    EXPECT_EQ(status, "file saved : " + answer);

    // Help line at 90 degrees over this stripe.
    Click(1546);
    EXPECT_TRUE(dlg->HelpLineOn());
    // Closing the graph keeps the switch; Re-Calc. shows it again.
    graph->close();
    EXPECT_FALSE(graph->IsOpen());
    Recalc();
    EXPECT_TRUE(graph->IsOpen());
}

// A stripe end typed as any unsigned number is taken and brought into the
// 16 x 12 region by "Set"; a number beyond 16 or 32 bits is no exception,
// and a text that is no unsigned number keeps the end as it was.
TEST_F(ActivationWindowTest, StripeEndsTypedBeyondTheRegionAreClampedBySet)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1530))->setChecked(true);
    auto* x = static_cast<QLineEdit*>(dlg->Control(1005));
    auto* y = static_cast<QLineEdit*>(dlg->Control(1006));
    struct Case {
        const char *x, *y;
        QPoint end;
    } cases[] = {
        {"4", "3", {4, 3}},          {"40000", "3", {15, 3}},  {"4", "70000", {4, 11}},
        {"4294967295", "2", {0, 2}}, {"-3", "5", {0, 5}},      {"abc", "1", {0, 1}},
        {"2147483648", "1", {0, 1}}, {"32768", "0", {15, 0}},
    };
    // Typed as the user types: the field's text selected, then each key.
    auto type = [](QLineEdit* e, const std::string& text) {
        e->setFocus();
        guitest::KeyTo(e, Qt::Key_A, Qt::ControlModifier);
        for (const char ch : text) {
            const int key = ch == '-' ? int(Qt::Key_Minus)
                            : std::isdigit(static_cast<unsigned char>(ch))
                                ? int(Qt::Key_0) + (ch - '0')
                                : int(Qt::Key_A) + (std::toupper(static_cast<unsigned char>(ch)) - 'A');
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent k(t, key, Qt::NoModifier, QString(QChar(ch)));
                QApplication::sendEvent(e->window()->windowHandle(), &k);
            }
        }
        ASSERT_EQ(e->text().toStdString(), text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        type(x, c.x);
        type(y, c.y);
        Click(1260);
        EXPECT_EQ(dlg->StripeEnd(1), c.end);
        EXPECT_EQ(dlg->Stripe(1).points.back(), c.end);
        EXPECT_EQ(x->text().toInt(), c.end.x());
        EXPECT_EQ(y->text().toInt(), c.end.y());
    }
}

// The help line's up-down: its up arrow moves the line's point one step
// toward the end of stripe 1, its down arrow toward the start, within the
// stripe; the help line is computed again at each step.
TEST_F(ActivationWindowTest, HelpLineArrowsWalkAlongStripeOne)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1530))->setChecked(true);
    const int n = int(dlg->Stripe(1).points.size());
    ASSERT_GT(n, 3);
    Click(1546);
    ASSERT_TRUE(dlg->HelpLineOn());
    auto* spin = qobject_cast<QAbstractSpinBox*>(dlg->Control(1512));
    ASSERT_TRUE(spin && spin->isEnabled());
    EXPECT_EQ(dlg->HelpIndex(), 0);
    struct Case {
        int key;
        int index;
    } cases[] = {{Qt::Key_Up, 1}, {Qt::Key_Up, 2}, {Qt::Key_Down, 1}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0}};
    for (const Case& c : cases) {
        spin->setFocus();
        guitest::KeyTo(spin, c.key);
        EXPECT_EQ(dlg->HelpIndex(), c.index);
        EXPECT_TRUE(dlg->HelpLineOn());
    }
}

// The help line's controls through clicks on the window: "Stripe
// Information" enables the up-down and the angle; the up-down switches the
// help line on (it then moves it), "Help line Disp" switches it off and on;
// with the line on only the up-down is enabled, with it off only the angle.
TEST_F(ActivationWindowTest, HelpLineControlsFollowEachOfTheirHandlers)
{
    Open();
    dlg->show();
    ASSERT_TRUE(guitest::WaitFor([&] { return dlg->isVisible(); }));
    auto* spin = qobject_cast<QAbstractSpinBox*>(dlg->Control(1512));
    QWidget* angle = dlg->Control(1547);
    auto* help = static_cast<QAbstractButton*>(dlg->Control(1546));
    ASSERT_TRUE(spin && angle && help);
    const auto clickOn = [&](int id) {
        QWidget* w = dlg->Control(id);
        guitest::ClickAt(w, QPoint(6, w->height() / 2));
    };
    const auto spinUp = [&] {
        clickOn(1512);
        guitest::KeyTo(spin, Qt::Key_Up);
    };
    // Stripe 1 made a single point (its end typed as its start, then Set):
    // no help line can be made on it.
    const auto singlePointStripe = [&] {
        const QPoint start = dlg->StripeStart(1);
        const std::pair<int, int> fields[] = {{1005, start.x()}, {1006, start.y()}};
        for (const auto& [id, value] : fields) {
            clickOn(id);
            guitest::KeyTo(dlg->Control(id), Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : QString::number(value))
                for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent k(t, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(dlg->windowHandle(), &k);
                }
        }
        clickOn(1260);
        ASSERT_EQ(dlg->Stripe(1).points.size(), 1u);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool helpOn, spinEnabled, angleEnabled;
        const char* caption;
    } steps[] = {
        {"at opening", [] {}, false, false, false, "Help line Disp"},
        {"tick Stripe Information", [&] { clickOn(1530); }, false, true, true, "Help line Disp"},
        {"the up-down's up arrow", spinUp, true, true, false, "Help line Clear"},
        {"the up-down again", spinUp, true, true, false, "Help line Clear"},
        {"Help line Clear", [&] { clickOn(1546); }, false, false, true, "Help line Disp"},
        {"Help line Disp", [&] { clickOn(1546); }, true, true, false, "Help line Clear"},
        {"stripe 1 a single point", singlePointStripe, true, true, false, "Help line Clear"},
        {"the up-down: no line on that stripe", spinUp, false, false, true, "Help line Disp"},
        {"Help line Disp: still none", [&] { clickOn(1546); }, false, false, true, "Help line Disp"},
        {"untick Stripe Information", [&] { clickOn(1530); }, false, false, false, "Help line Disp"},
        {"tick it again", [&] { clickOn(1530); }, false, true, true, "Help line Disp"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(dlg->HelpLineOn(), s.helpOn);
        EXPECT_EQ(spin->isEnabled(), s.spinEnabled);
        EXPECT_EQ(angle->isEnabled(), s.angleEnabled);
        EXPECT_EQ(help->text().toStdString(), s.caption);
    }
    EXPECT_EQ(dlg->HelpIndex(), 0);  // ticking Stripe Information starts at stripe 1's start
}

TEST_F(ActivationWindowTest, StripeFieldsStandBesideTheirLabels)
{
    Open();
    struct Case {
        const char* label;
        int x, y;  // the fields of the point's two coordinates
    };
    const Case cases[] = {{"Start\npoint", 1438, 1439}, {"End\npoint", 1005, 1006}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QLabel* l = guitest::LabelWithText(dlg, c.label);
        ASSERT_TRUE(l);
        EXPECT_TRUE(l->isVisibleTo(dlg));
        EXPECT_TRUE(guitest::HasRoomForItsText(l));
        EXPECT_TRUE(guitest::ControlsOver(dlg, l).empty());
        // On the fields' row, left of them.
        for (int id : {c.x, c.y}) {
            const QRect field(dlg->Control(id)->mapTo(dlg, QPoint(0, 0)), dlg->Control(id)->size());
            const QRect label(l->mapTo(dlg, QPoint(0, 0)), l->size());
            EXPECT_GT(field.left(), label.right()) << id;
            EXPECT_TRUE(label.top() <= field.center().y() && field.center().y() <= label.bottom()) << id;
        }
    }
}

TEST_F(ActivationWindowTest, PixelCountGraphAndItsCsv)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1573))->setChecked(true);
    CDlgActivationPixNum* pix = dlg->PixNumWindow();
    ASSERT_TRUE(pix->IsOpen());
    EXPECT_EQ(pix->windowTitle(), "Effective Pixel number Information(heart)");
    EXPECT_EQ(pix->Picture().size(), QSize(400, 200));
    testenv::TempDir dir;
    answer = (dir / "p.csv").string();
    pix->OnExportCsv();
    EXPECT_EQ(asked.back().defaultName, "/tmp/act/heart-ActivationMap-PixTotal.csv");
    const auto lines = text::ReadLines(answer);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[7], "Time1(msec), Time2(msec), PixelTotal");
    // Closing it by its own close message; unchecking destroys it.
    pix->close();
    EXPECT_FALSE(pix->IsOpen());
    Recalc();
    EXPECT_TRUE(pix->IsOpen());
    static_cast<QAbstractButton*>(dlg->Control(1573))->setChecked(false);
    EXPECT_FALSE(pix->IsOpen());
}

TEST_F(ActivationWindowTest, FilesThroughTheButtons)
{
    Open();
    testenv::TempDir dir;
    answer = (dir / "a.csv").string();
    Click(1418);
    EXPECT_EQ(asked.back().defaultName, "/tmp/act/heart-ActivationMap.csv");
    EXPECT_EQ(status, "file saved : " + answer);
    const auto csv = text::ReadLines(answer);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->size(), 6u + 12u);

    answer = (dir / "a.bmp").string();
    Click(1057);
    const QImage bmp(QString::fromStdString(answer));
    EXPECT_EQ(bmp.size(), QSize(32, 24));

    // Setup save, change, load back.
    answer = (dir / "a.set2").string();
    Click(1345);  // colour
    Click(1511);
    EXPECT_EQ(asked.back().defaultExtension, "set2");
    Click(1344);  // mono
    EXPECT_EQ(dlg->Settings().colorMode, 0);
    Click(1055);
    EXPECT_EQ(dlg->Settings().colorMode, 1);
    EXPECT_TRUE(messages.Messages().empty());

    // An unreadable interval keeps the results and writes the old value back.
    static_cast<QLineEdit*>(dlg->Control(1203))->setText("abc");
    Recalc();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0516]: interval time Error!");
    EXPECT_EQ(static_cast<QLineEdit*>(dlg->Control(1203))->text(), "3.000");
}

// The activation CSV and the pixel-count CSV name the criterion their times
// were computed with, and the pixel-count rows run in the order the counts
// were taken: a radio or "Inverse" chosen after the last "Re-Calc." changes
// the files only once the map is computed again.
TEST_F(ActivationWindowTest, TheCsvFilesDescribeTheComputationOfTheirTimes)
{
    Open();
    testenv::TempDir dir;
    const std::string map = (dir / "m.csv").string(), pix = (dir / "p.csv").string();
    struct Step {
        int click;    // a radio or check box clicked first (0: none)
        bool recalc;  // "Re-Calc." after it
        const char* line;
        bool ascending;  // the pixel-count rows from the start frame up
    };
    const Step steps[] = {
        {0, false, "ThresHold + None", false},
        {1395, false, "ThresHold + None", false},
        {1351, false, "ThresHold + None", false},
        {0, true, "Threshold + Peak", true},
        {1367, false, "Threshold + Peak", true},
        {1351, false, "Threshold + Peak", true},
        {0, true, "Threshold + 50%% of Vmax-Vmin", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.line << (s.recalc ? " recomputed" : ""));
        if (s.click)
            Click(s.click);
        if (s.recalc)
            Recalc();
        answer = map;
        Click(1418);
        const auto csv = text::ReadLines(map);
        ASSERT_TRUE(csv && csv->size() > 1u);
        EXPECT_EQ((*csv)[1], s.line);
        // The graph shown afresh, then its CSV.
        auto* graph = static_cast<QAbstractButton*>(dlg->Control(1573));
        graph->setChecked(false);
        graph->setChecked(true);
        ASSERT_TRUE(dlg->PixNumWindow()->IsOpen());
        answer = pix;
        dlg->PixNumWindow()->OnExportCsv();
        const auto rows = text::ReadLines(pix);
        ASSERT_TRUE(rows && rows->size() > 9u);
        EXPECT_EQ((*rows)[1], s.line);
        const double first = std::atof((*rows)[8].c_str()), second = std::atof((*rows)[9].c_str());
        EXPECT_EQ(first < second, s.ascending) << (*rows)[8] << " then " << (*rows)[9];
    }
}

// "Re-Calc." on another measurement closes the graphs of the previous one
// and, with their switches on, opens them again for the new one, named after
// it; the map window follows too.
TEST_F(ActivationWindowTest, RecalcOnAnotherMeasurementOpensTheGraphsAfresh)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1530))->setChecked(true);
    static_cast<QAbstractButton*>(dlg->Control(1573))->setChecked(true);
    ASSERT_TRUE(dlg->GraphWindow()->IsOpen() && dlg->PixNumWindow()->IsOpen());
    EXPECT_EQ(dlg->GraphWindow()->windowTitle().toStdString(), "Stripe Information(heart)");
    auto second = actfix::Make(20, 14, 20, Wave);
    second->m_info.displayName = "second";
    CRmData* other = doc.AppendData(std::move(second));
    doc.SetCurrentData(other);
    windows.PassCurrent(FollowGroup::MapWindows);
    // Nothing changes before "Re-Calc.".
    EXPECT_EQ(dlg->PixNumWindow()->windowTitle().toStdString(), "Effective Pixel number Information(heart)");
    Recalc();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(dlg->GraphWindow()->IsOpen() && dlg->PixNumWindow()->IsOpen());
    EXPECT_EQ(dlg->GraphWindow()->windowTitle().toStdString(), "Stripe Information(second)");
    EXPECT_EQ(dlg->PixNumWindow()->windowTitle().toStdString(), "Effective Pixel number Information(second)");
    EXPECT_EQ(dlg->MapWindow()->windowTitle().toStdString(), "Activation Map( second )");
    EXPECT_EQ(dlg->Result().W, 20);
}

// Handed no measurement (the canvas has none current), "Re-Calc." computes
// nothing and the window takes back the measurement it computed last: the
// next "Re-Calc." computes it again and the picture can be saved.
TEST_F(ActivationWindowTest, RecalcWithoutACurrentMeasurementKeepsThePreviousOne)
{
    Open();
    doc.SetCurrentData(nullptr);
    windows.PassCurrent(FollowGroup::MapWindows);
    ASSERT_EQ(dlg->GetData(), nullptr);
    const int step = dlg->Result().step;
    ASSERT_GT(step, 1);
    static_cast<QLineEdit*>(dlg->Control(1203))->setText("1");
    Recalc();
    EXPECT_EQ(dlg->GetData(), data);
    EXPECT_EQ(dlg->Result().step, step);  // nothing computed yet
    Recalc();
    EXPECT_EQ(dlg->Result().step, 1);
    testenv::TempDir dir;
    answer = (dir / "a.bmp").string();
    Click(1057);
    EXPECT_EQ(status, "file saved : " + answer);
}

TEST_F(ActivationWindowTest, DeletingTheMeasurementClosesEverything)
{
    Open();
    static_cast<QAbstractButton*>(dlg->Control(1530))->setChecked(true);
    static_cast<QAbstractButton*>(dlg->Control(1573))->setChecked(true);
    ASSERT_TRUE(dlg->GraphWindow()->IsOpen());
    doc.DestroyData(data);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(dlg->MapWindow()->IsOpen());
    EXPECT_FALSE(dlg->GraphWindow()->IsOpen());
    EXPECT_FALSE(dlg->PixNumWindow()->IsOpen());
}

TEST_F(ActivationWindowTest, CloseButtonClosesWithTheCompanions)
{
    Open();
    Click(1342);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(dlg->MapWindow()->IsOpen());
    // The settings survive; opening again works.
    Open();
}

// The map window lives until its control window closes: Escape in it does
// not lose it, and "Re-Calc." draws into it where the user sees it. It has
// no close box; the window manager's close, where one is offered all the
// same, closes it with its control window, as that window's "Close" does.
TEST_F(ActivationWindowTest, TheMapWindowHasNoCloseBoxStaysOnEscapeAndClosesWithItsControlWindow)
{
    struct Case {
        const char* what;
        std::function<void(CDlgActivationMapMap&)> close;
    };
    const Case closes[] = {
        {"the control window's Close", [&](CDlgActivationMapMap&) { Click(1342); }},
        {"the window manager's close on the map", [](CDlgActivationMapMap& map) {
             EXPECT_FALSE(guitest::WindowManagerClose(map));
         }},
    };
    for (const Case& c : closes) {
        SCOPED_TRACE(c.what);
        Open();
        CDlgActivationMapMap* map = dlg->MapWindow();
        ASSERT_TRUE(map->isVisible());
        EXPECT_FALSE(map->windowFlags() & Qt::WindowCloseButtonHint);
        map->resize(200, 200);
        guitest::KeyTo(map, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(map->IsOpen());
        EXPECT_TRUE(map->isVisible());
        Recalc();
        EXPECT_TRUE(map->isVisible());
        EXPECT_EQ(map->size(), QSize(32 + 10, 24 + 50));
        c.close(*map);
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(dlg->IsOpen());
        EXPECT_FALSE(map->IsOpen());
        EXPECT_FALSE(map->isVisible());
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ActivationWindowTest, HelpRunsTheProgramsHelp)
{
    // The framework's help command, as the program binds it on the document.
    int helps = 0;
    doc.Commands().Add(ID_HELP, [&helps] { ++helps; });
    Open();
    auto* help = qobject_cast<QAbstractButton*>(dlg->Control(57670));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->text(), "Help");
    help->click();
    EXPECT_EQ(helps, 1);
}

TEST_F(ActivationWindowTest, ColourBarLabelsStandBesideTheMap)
{
    Open();
    CDlgActivationMapMap* map = dlg->MapWindow();
    const QImage picture = dlg->Result().picture.ToQImage().convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    // The window's pixels of the map where a label would stand over it:
    // left of a vertical bar at the top and bottom, above a horizontal bar
    // at its ends; they must be the map's own.
    const auto mapUntouched = [&](QRect area) {
        const QImage shot = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.pixel(x, y) != picture.pixel(x, y))
                    return false;
        return true;
    };
    Click(1053);  // "Color Bar"
    EXPECT_EQ(map->size(), QSize(w + 10, h + 50));
    EXPECT_TRUE(mapUntouched(QRect(0, h - 24, w, 14)));
    Click(1350);  // "Vert"
    EXPECT_GT(map->width(), w + 10);  // the labels' room right of the bar
    EXPECT_EQ(map->height(), h + 50);
    EXPECT_TRUE(mapUntouched(QRect(0, 0, w - 10, 18)));
    EXPECT_TRUE(mapUntouched(QRect(0, h - 18, w - 10, 18)));
    Click(1349);  // "Horizon"
    EXPECT_EQ(map->size(), QSize(w + 10, h + 50));
}

}  // namespace

// "Load CSV File" without the window's own answer goes through the dialog
// seam: an open dialog with the colour file's filter and no default
// extension (a name opens as typed), proposing the file in use; the colour
// file chosen is kept.
TEST_F(ActivationWindowTest, ColourFileDialogGoesThroughTheSeam)
{
    Open();
    dlg->SetAskPath({});
    const std::filesystem::path colours = root.Root() / "warm.csv";
    {
        std::ofstream out(colours);
        for (int i = 0; i < 256; ++i) out << i << ",0," << 255 - i << "\n";
    }
    CTarqoApp::Instance().SetActivationMapColorFile((root.Root() / "old.csv").string());
    filedialog::ScopedFileAnswers answers({colours.string()});
    Click(1348);
    ASSERT_EQ(answers.Requests().size(), 1u);
    const filedialog::FileRequest& r = answers.Requests()[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.defaultExtension, "");
    EXPECT_EQ(r.filter, "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*|");
    EXPECT_EQ(r.initialName, (root.Root() / "old.csv").string());
    EXPECT_EQ(CTarqoApp::Instance().GetActivationMapColorFile(), colours.string());
}

// "Setup Save" records the colour file the window's colours came from: the
// file the profile names, read as the window opens, and no file while the
// measurement's own table is used. Each case opens the window afresh.
TEST_F(ActivationWindowTest, SetupSaveRecordsTheColourFileReadAtOpening)
{
    const std::string kept = CTarqoApp::Instance().GetActivationMapColorFile();
    const std::filesystem::path colours = root.Root() / "warm.csv";
    {
        std::ofstream out(colours);
        for (int i = 0; i < 256; ++i) out << i << ",0," << 255 - i << "\n";
    }
    struct Case {
        std::string key;       // the profile's colour file as the window opens
        std::string recorded;  // the path field of the saved settings
    };
    const Case cases[] = {
        {colours.string(), colours.string()},
        {"", ""},
        {colours.string(), colours.string()},
        {(root.Root() / "missing.csv").string(), colours.string()},
    };
    testenv::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CTarqoApp::Instance().SetActivationMapColorFile(c.key);
        Open();
        answer = (dir / "s.set2").string();
        Click(1511);
        std::ifstream in(answer, std::ios::binary);
        std::string record(284, '\0');
        ASSERT_TRUE(in.read(record.data(), std::streamsize(record.size())));
        const std::string field = record.substr(24, 256);
        EXPECT_EQ(field.substr(0, field.find('\0')), c.recorded);
        Click(1342);
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }));
    }
    CTarqoApp::Instance().SetActivationMapColorFile(kept);
}
