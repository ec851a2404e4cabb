// The pages and windows that follow the current measurement: a click on
// the canvas refills the Calculation page's second-data lists and removes the
// partner mark, a page step hands the current measurement to the open map
// windows, and the threshold-by-SD window takes a measurement chosen on the
// canvas. A choice on the canvas and a click in the memory list re-target
// every open window that follows (maps, frame-compression, threshold-by-SD,
// 3D view) and the pages; a click on a wave moves the 3D view to the new
// frame; the Calculation page shows the current measurement after every way
// the measurements change (File Open, a recent file, a drop, an open
// request, New, Delete); a playing movie moves the Control page's frame bar.
// After a window's "create" its source is current again everywhere; a
// recording received over the receiver's socket is current everywhere; the
// activation picture window names the measurement after Re-Calc; data 2
// keeps no merge frame once the merge changes or ends.
#include "CanvasMeasurement.h"
#include "OpenPaths.h"
#include "StartedAppTest.h"

#include "acquisition/PipeSenders.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "analysis/propagation/TimingMap.h"
#include "analysis/propagation/gui/CDlgTimeMap.h"
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "derive/gui/CDlgMerge.h"
#include "derive/gui/ExtractWindows.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"
#include "platform/TextFile.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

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
    // The main window, shown.
    static std::unique_ptr<CMainFrame> ShownFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }
    // True when the canvas bitmap shows a frame of `colour` around the
    // image of `data` (in the margin beside the image, where nothing else is
    // drawn in that colour).
    static bool Framed(CTarqoView& view, const CRmData* data, QColor colour)
    {
        const QImage& shown = view.Surface().Image();
        const QRect image = data->GetImageRect();
        const QRect margin = image.adjusted(-7, -7, 7, 7) & shown.rect();
        int hits = 0;
        for (int y = margin.top(); y <= margin.bottom(); ++y)
            for (int x = margin.left(); x <= margin.right(); ++x)
                hits += !image.contains(x, y) && shown.pixel(x, y) == colour.rgb();
        // Three sides at least: the frame, not a stray pixel.
        return hits > 2 * (image.width() + image.height());
    }
    // A click on the memory list's row of `data` (the rows are in the order
    // of the data list), as the mouse makes it.
    static void ClickRow(CMainFrame& frame, const CRmData* data)
    {
        auto* memList = frame.findChild<CMemListView*>();
        ASSERT_TRUE(memList);
        QTreeWidget* list = memList->list;
        QTreeWidgetItem* row = list->topLevelItem(frame.View()->Doc().IndexOf(data));
        ASSERT_TRUE(row);
        const QPoint at = list->visualItemRect(row).center();
        guitest::Mouse(list->viewport(), QEvent::MouseButtonPress, at);
        guitest::Mouse(list->viewport(), QEvent::MouseButtonRelease, at);
    }
    // What the Calculation page shows: the measurement's name, its history
    // and whether Undo is on.
    struct PageState {
        std::string name;
        int history = 0;
        bool undo = false;
        bool operator==(const PageState&) const = default;
        friend void PrintTo(const PageState& s, std::ostream* os)
        {
            *os << "{\"" << s.name << "\", history " << s.history << ", undo " << s.undo << "}";
        }
    };
    static PageState Shown(CCalcView& page)
    {
        return {page.findChild<QLabel*>("1007")->text().toStdString(),
                page.findChild<QListWidget*>("1093")->count(),
                page.findChild<QPushButton*>("1175")->isEnabled()};
    }
    // What it should show for the view's current measurement.
    static PageState Expected(CTarqoView& view)
    {
        const CRmData* c = view.GetCurrentData();
        if (!c)
            return {};
        return {c->GetName(), int(c->m_history.size()),
                !c->m_history.empty() && c->m_undoValid == 1};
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

TEST_F(FollowTheCanvasTest, EveryFollowingWindowTakesTheMeasurementChosenOnTheCanvasOrInTheList)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(page);
    CRmData* a = Add(view, "wa");
    CRmData* b = Add(view, "wb");
    const struct {
        const char* how;
        std::function<void(CRmData*)> choose;
    } paths[] = {
        {"a click on the canvas", [&](CRmData* d) { Click(view, d->GetImageRect().center()); }},
        {"a click in the memory list", [&](CRmData* d) { ClickRow(frame, d); }},
    };
    // The timing and activation maps, the three frame-compression windows,
    // the threshold-by-SD window and the 3D view.
    const CommandId opens[] = {ID_SHOW_TIMING_MAP,  ID_SHOW_ACTIVATION_MAP, ID_TOGETHER_BY_STEP,
                               ID_EXTRACT_BY_STEP,  ID_MAXMIN_BY_STEP,      ID_EXTRACT_OVER_SD,
                               ID_SHOW_3D_WINDOW};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.how);
        view.Doc().SetCurrentData(a);
        for (CommandId id : opens) ASSERT_TRUE(frame.OnCommand(id)) << id;
        std::vector<CModelessWindow*> open;
        for (const auto& w : view.Windows().Windows())
            if (w->IsOpen())
                open.push_back(w.get());
        ASSERT_EQ(open.size(), std::size(opens));
        for (CModelessWindow* w : open) ASSERT_EQ(w->GetData(), a) << w->objectName().toStdString();

        path.choose(b);
        ASSERT_EQ(view.GetCurrentData(), b);
        for (CModelessWindow* w : open) {
            EXPECT_TRUE(w->IsOpen()) << w->objectName().toStdString();
            EXPECT_EQ(w->GetData(), b) << w->objectName().toStdString();
        }
        CDlgThresBySD* sd = view.Windows().Find<CDlgThresBySD>();
        EXPECT_EQ(sd->windowTitle().toStdString(), "Remove by SD(" + b->GetName() + ")");
        EXPECT_EQ(view.Windows().Find<CDlg3DGL>()->windowTitle().toStdString(),
                  "3D Show( " + b->GetName() + " )");
        EXPECT_EQ(Shown(*page), Expected(view));
        for (CModelessWindow* w : open) w->DestroyWindow();
    }
}

TEST_F(FollowTheCanvasTest, TheTimingMapOpensAndFollowsWithoutAMeasurement)
{
    auto frame = ShownFrame();
    CTarqoView& view = *frame->View();
    CRmData* a = Add(view, "isoV");
    CRmData* b = Add(view, "isoW");
    ASSERT_TRUE(a && b);
    auto* map = view.Windows().Find<CDlgTimeMap>();
    ASSERT_TRUE(map);
    const auto f4 = [&] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    DibBuffer white;
    WhiteTimingPicture(white);
    // An empty spot of the canvas, right of and below both measurements.
    const QPoint empty =
        a->GetImageRect().united(b->GetImageRect()).bottomRight() + QPoint(200, 200);

    // isoV, F4, Close.
    Click(view, a->GetImageRect().center());
    ASSERT_EQ(view.GetCurrentData(), a);
    f4();
    ASSERT_TRUE(map->IsOpen());
    EXPECT_EQ(map->windowTitle().toStdString(), "Timing Map Show ( " + a->m_info.displayName + " )");
    map->OnCloseButton();
    ASSERT_TRUE(guitest::WaitFor([&] { return !map->IsOpen(); }));

    // No current measurement: the menu item is off, F4 opens the window
    // with none: a white picture, the caption of the window, no range.
    Click(view, empty);
    ASSERT_EQ(view.GetCurrentData(), nullptr);
    EXPECT_FALSE(frame->QueryCommand(ID_SHOW_TIMING_MAP).enabled);
    f4();
    ASSERT_TRUE(map->IsOpen());
    EXPECT_EQ(map->GetData(), nullptr);
    EXPECT_EQ(map->windowTitle(), "Show Timing Map");
    EXPECT_EQ(map->Picture(), white);
    EXPECT_EQ(map->IntervalText(), "");
    for (QPushButton* button : map->findChildren<QPushButton*>())
        if (button->text() == "Re-Calc.")
            button->click();
    EXPECT_EQ(map->Picture(), white);
    EXPECT_EQ(map->windowTitle(), "Timing Map Show");

    // While open it follows the canvas: isoW, then none again.
    Click(view, b->GetImageRect().center());
    EXPECT_EQ(map->GetData(), b);
    map->OnRecalc();
    EXPECT_EQ(map->windowTitle().toStdString(), "Timing Map Show ( " + b->m_info.displayName + " )");
    EXPECT_NE(map->Picture(), white);
    Click(view, empty);
    EXPECT_EQ(map->GetData(), nullptr);
    map->OnRecalc();
    EXPECT_EQ(map->Picture(), white);
    EXPECT_EQ(map->windowTitle(), "Timing Map Show");
    map->OnCloseButton();
    ASSERT_TRUE(guitest::WaitFor([&] { return !map->IsOpen(); }));
}

TEST_F(FollowTheCanvasTest, AClickOnTheWaveMovesTheOpen3DViewToTheNewFrame)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    // Every pixel rises with the frame, so each frame has a relief of its own.
    CRmData* d = apptest::AddMeasurement(view, "cpf", "relief", 16, 12, 40,
                                         [](int k, int p) { return std::int16_t(-10 * k - p % 3); });
    ASSERT_TRUE(d);
    CRmWave* wave = d->AddPointWave(QPoint(4, 4));
    d->m_info.frameCursors[0] = 1;
    view.RenderCanvas();
    view.SetCurrentWave(wave);
    ASSERT_TRUE(frame.OnCommand(ID_SHOW_3D_WINDOW));
    auto* relief = view.Windows().Find<CDlg3DGL>();
    ASSERT_TRUE(relief && relief->IsOpen());
    const std::vector<std::int16_t> before = relief->Levels();

    // A click in the wave's plot sets the frame under it.
    const QRect plot = wave->GetPlotRect();
    const QPoint at(plot.left() + plot.width() * 3 / 4, plot.center().y());
    const std::int32_t frameThere = wave->GetFrameAtX(at.x());
    ASSERT_GT(frameThere, 1);
    Click(view, at);
    ASSERT_EQ(d->m_info.frameCursors[0], frameThere);
    EXPECT_EQ(relief->GetData(), d);
    EXPECT_NE(relief->Levels(), before);

    // The relief is the one the view draws of that frame when opened on it.
    const std::vector<std::int16_t> after = relief->Levels();
    relief->DestroyWindow();
    ASSERT_TRUE(frame.OnCommand(ID_SHOW_3D_WINDOW));
    EXPECT_EQ(relief->Levels(), after);
    relief->DestroyWindow();
}

TEST_F(FollowTheCanvasTest, CalculationPageShowsTheCurrentMeasurementAfterEveryWayTheDataChange)
{
    auto frame = std::make_unique<apptest::DropFrame>();
    frame->resize(1200, 900);
    frame->show();
    CTarqoView& view = *frame->View();
    auto* page = frame->findChild<CCalcView*>();
    ASSERT_TRUE(page);
    CLocalRequestServer server("Falvora");
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    frame->ConnectRequestServer(server);

    // A recording saved as .gsd and a canvas file that holds it.
    CRmData* saved = Add(view, "rec");
    std::string gsdPath = (root.Root() / (saved->GetName() + ".gsd")).string();
    ASSERT_EQ(saved->SaveGsd(gsdPath, 1), 1);
    const fs::path gsd = gsdPath;
    const fs::path canvas = root.Root() / "follow.rmg";
    ASSERT_TRUE(CCanvasDocument::Of(view).SaveTo(canvas.string()));
    auto* inverse = page->findChild<QPushButton*>("1187");
    auto* undo = page->findChild<QPushButton*>("1175");

    const struct {
        const char* how;
        std::function<void()> act;
        bool current;  // a measurement is current after it
    } paths[] = {
        {"File > Open of a canvas",
         [&] {
             guitest::WhenModal<QFileDialog>(
                 [&](QFileDialog& dlg) { guitest::ChooseFile(dlg, canvas); });
             frame->OnCommand(ID_FILE_OPEN);
         },
         false},
        {"a recent canvas file", [&] { frame->OnCommand(ID_FILE_MRU_FILE1); }, false},
        {"a dropped canvas file", [&] { apptest::DropFile(*frame, canvas.string()); }, false},
        {"a canvas file handed over",
         [&] {
             ASSERT_TRUE(apptest::SendOpenRequest(canvas.string()));
             guitest::WaitFor([&] { return view.Doc().GetDataList().size() == 1; }, 5000);
         },
         false},
        {"a recording handed over",
         [&] {
             const std::size_t before = view.Doc().GetDataList().size();
             ASSERT_TRUE(apptest::SendOpenRequest(gsd.string()));
             guitest::WaitFor([&] { return view.Doc().GetDataList().size() > before; }, 5000);
         },
         true},
        {"a dropped recording", [&] { apptest::DropFile(*frame, gsd.string()); }, true},
        {"File > New", [&] { frame->OnCommand(ID_FILE_NEW); }, false},
        {"Delete in the memory list",
         [&] { frame->findChild<CMemListView*>()->deleteButton->click(); }, false},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.how);
        // The page shows a processed measurement with its Undo on.
        if (view.Doc().GetDataList().empty() || !view.GetCurrentData()) {
            ASSERT_TRUE(Add(view, "p"));
            view.Doc().SetCurrentData(view.Doc().GetDataList().back().get());
            page->RefreshForSelection();
        }
        CRmData* processed = view.GetCurrentData();
        ASSERT_TRUE(inverse->isEnabled());
        // Two steps: the second can be undone.
        inverse->click();
        inverse->click();
        ASSERT_EQ(Shown(*page), (PageState{processed->GetName(), int(processed->m_history.size()), true}));

        messages.QueueAnswer(msg::Answer::Ok);  // the canvas goes without saving
        path.act();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(view.GetCurrentData() != nullptr, path.current);
        EXPECT_EQ(Shown(*page), Expected(view));
        // Undo acts on what the page shows: on the new measurement, after a
        // step of its own.
        if (CRmData* now = view.GetCurrentData()) {
            const std::size_t steps = now->m_history.size();
            inverse->click();
            inverse->click();
            ASSERT_EQ(now->m_history.size(), steps + 2);
            ASSERT_TRUE(undo->isEnabled());
            undo->click();
            EXPECT_EQ(now->m_history.size(), steps + 1);
            EXPECT_EQ(Shown(*page), Expected(view));
        }
        messages.Clear();
    }
}

TEST_F(FollowTheCanvasTest, APlayingMovieMovesTheControlPageFrameByFrame)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    CRmData* d = Add(view, "movie");
    ASSERT_TRUE(d);
    d->m_info.movieSpeed = 0;
    d->m_info.movieStep = 1;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    sheet->ShowPage(CInfoSheet::ControlPage);
    CControlView& control = sheet->Control();
    control.ShowCurrentData();
    CCanvasMovie& movie = CCanvasMovie::Of(view);

    // What the page shows each time a frame has been shown.
    struct Seen {
        int frame, bar;
        std::string edit;
    };
    std::vector<Seen> seen;
    QObject::connect(&movie, &CCanvasMovie::frameShown, &control, [&](std::int32_t f) {
        seen.push_back({f, control.cursorBar->value(), control.cursorEdit->text().toStdString()});
    });
    control.movieButton->click();
    ASSERT_TRUE(movie.IsRunning());
    ASSERT_TRUE(guitest::WaitFor([&] { return seen.size() >= 6; }, 5000));
    control.movieButton->click();
    ASSERT_FALSE(movie.IsRunning());

    ASSERT_GE(seen.size(), 6u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].bar, seen[i].frame);
        EXPECT_EQ(seen[i].edit, text::FormatC("%3d", seen[i].frame));
        if (i > 0) {
            EXPECT_EQ(seen[i].frame, seen[i - 1].frame + 1);
        }
    }
    // The page stays on the last frame shown.
    guitest::Spin(100);
    EXPECT_EQ(control.cursorBar->value(), seen.back().frame);
    EXPECT_EQ(control.cursorEdit->text().toStdString(), text::FormatC("%3d", seen.back().frame));
}

TEST_F(FollowTheCanvasTest, AfterAWindowsCreateItsSourceIsCurrentEverywhere)
{
    const auto frame = ShownFrame();
    CTarqoView& view = *frame->View();
    auto* page = frame->findChild<CCalcView*>();
    auto* memList = frame->findChild<CMemListView*>();
    auto* control = frame->findChild<CControlView*>();
    ASSERT_TRUE(page && memList && control);
    ASSERT_TRUE(Add(view, "other"));
    CRmData* source = apptest::AddMeasurement(view, "cpf", "isoV", 70, 66, 20, [](int k, int p) {
        return std::int16_t(100 + (k % 10) * 20 + p % 7);
    });
    ASSERT_TRUE(source);
    source->m_info.displayName = "isoV";

    const struct {
        const char* how;
        CommandId opens;
        std::function<void()> create;
        const char* made;
    } creates[] = {
        {"Extract ROI", ID_EXTRACT_ROI,
         [&] {
             // The rectangle of its fields, then "Create New Data".
             auto* region = view.Windows().Find<CDlgRemoveROI>();
             region->findChild<QRadioButton*>("1346")->click();
             region->findChild<QPushButton*>("1581")->click();
             region->findChild<QPushButton*>("1567")->click();
         },
         "isoV-ExtractROI"},
        {"Remove by SD", ID_EXTRACT_OVER_SD,
         [&] { view.Windows().Find<CDlgThresBySD>()->findChild<QPushButton*>("1567")->click(); },
         "isoV_ThresBy"},
    };
    for (const auto& c : creates) {
        SCOPED_TRACE(c.how);
        Click(view, source->GetImageRect().center());
        ASSERT_EQ(view.GetCurrentData(), source);
        ASSERT_TRUE(frame->OnCommand(c.opens));
        const std::size_t before = view.GetDataList().size();
        c.create();
        QCoreApplication::processEvents();
        ASSERT_EQ(view.GetDataList().size(), before + 1);
        EXPECT_EQ(view.GetDataList().back()->GetName().rfind(c.made, 0), 0u)
            << view.GetDataList().back()->GetName();
        EXPECT_EQ(view.GetCurrentData(), source);
        // The memory list, the Control page and the Calculation page name it.
        QTreeWidgetItem* row = memList->list->currentItem();
        ASSERT_TRUE(row);
        EXPECT_EQ(memList->list->indexOfTopLevelItem(row), view.Doc().IndexOf(source));
        EXPECT_EQ(memList->list->selectedItems(), QList<QTreeWidgetItem*>{row});
        EXPECT_EQ(control->aliasEdit->text().toStdString(), "isoV");
        EXPECT_EQ(Shown(*page), Expected(view));
        // The canvas marks it, and only it, with the red frame.
        const QColor red(255, 0, 0);
        EXPECT_TRUE(Framed(view, source, red));
        EXPECT_FALSE(Framed(view, view.GetDataList().back().get(), red));
        for (const auto& w : view.Windows().Windows()) w->DestroyWindow();
    }
    // What the commands act on is what is shown.
    ASSERT_TRUE(frame->OnCommand(ID_BINNING_2X2));
    EXPECT_EQ(view.GetDataList().back()->GetName(), "isoV_Binning");
}

TEST_F(FollowTheCanvasTest, ARecordingReceivedIsCurrentOnTheCalculationPageAndInThe3DView)
{
    const auto frame = ShownFrame();
    CTarqoView& view = *frame->View();
    auto* page = frame->findChild<CCalcView*>();
    ASSERT_TRUE(page);
    CRmData* old = Add(view, "old");
    QCoreApplication::processEvents();
    // The offscreen platform has no OpenGL: the 3D view opens without a
    // window on the screen, so the events the receiver needs paint nothing.
    auto* relief = view.Windows().Find<CDlg3DGL>();
    ASSERT_TRUE(relief);
    relief->setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(frame->OnCommand(ID_SHOW_3D_WINDOW));
    ASSERT_TRUE(relief->IsOpen());
    ASSERT_EQ(relief->GetData(), old);
    EXPECT_EQ(Shown(*page).name, old->GetName());

    ASSERT_TRUE(frame->OnCommand(ID_ACCEPT_HX02_DATA));
    const std::filesystem::path folder = folders::RuntimeFolder();
    pipefx::Sender sender(folder / "Falvora02", folder / "HX02AcceptData");
    ASSERT_GE(sender.stream, 0);
    sender.Send(pipefx::HxRecording(false, {{"/runs/heart7.dmn", pipefx::Body(8, 6, 3, 1, 2)}}));
    const auto& list = view.GetDataList();
    ASSERT_TRUE(guitest::WaitFor([&] { return list.size() == 2; }, 5000));
    const CRmData* received = list.back().get();
    EXPECT_TRUE(guitest::WaitFor([&] { return relief->GetData() == received; }, 2000));
    EXPECT_EQ(view.GetCurrentData(), received);
    EXPECT_EQ(Shown(*page), Expected(view));
    EXPECT_EQ(relief->windowTitle().toStdString(), "3D Show( " + received->GetName() + " )");
    relief->DestroyWindow();
    ASSERT_TRUE(frame->OnCommand(ID_ACCEPT_HX02_DATA));
}

TEST_F(FollowTheCanvasTest, TheActivationPictureWindowNamesTheMeasurementAfterReCalc)
{
    const auto frame = ShownFrame();
    CTarqoView& view = *frame->View();
    // Pixel (x, y) rises at frame 2 + x.
    auto rising = [&](const std::string& stem) {
        CRmData* d = apptest::AddMeasurement(view, "cpf", stem, 16, 12, 20, [](int k, int p) {
            return std::int16_t(k >= 2 + p % 16 ? 100 : 0);
        });
        d->m_info.threshold = 50;
        d->m_info.displayName = stem;
        return d;
    };
    CRmData* a = rising("infarctV130");
    CRmData* b = rising("controlV");
    Click(view, a->GetImageRect().center());
    ASSERT_TRUE(frame->OnCommand(ID_SHOW_ACTIVATION_MAP));
    auto* control = view.Windows().Find<CDlgActivationMap>();
    ASSERT_TRUE(control && control->IsOpen() && control->HasResult());
    CDlgActivationMapMap* picture = control->MapWindow();
    EXPECT_EQ(picture->windowTitle().toStdString(), "Activation Map( infarctV130 )");

    Click(view, b->GetImageRect().center());
    ASSERT_EQ(control->GetData(), b);
    static_cast<QAbstractButton*>(control->Control(1232))->click();  // Re-Calc
    EXPECT_EQ(control->windowTitle().toStdString(), "Activation Map Ctrl( controlV )");
    EXPECT_EQ(picture->windowTitle().toStdString(), "Activation Map( controlV )");
    control->DestroyWindow();
}

TEST_F(FollowTheCanvasTest, DataTwoKeepsNoMergeFrameOnceTheMergeChangesOrEnds)
{
    const auto frame = ShownFrame();
    CTarqoView& view = *frame->View();
    CRmData* two = Add(view, "two");
    CRmData* three = Add(view, "three");
    CRmData* base = Add(view, "base");
    ASSERT_TRUE(frame->OnCommand(ID_SHOW_MERGE_WINDOW));
    CDlgMerge* merge = base->m_mergeWindow.get();
    ASSERT_TRUE(merge && merge->IsOpen());
    auto* list = merge->findChild<QComboBox*>("1171");
    ASSERT_TRUE(list);
    auto choose = [&](const CRmData* d) {
        const int i = list->findText(QString::fromStdString(d->GetName()));
        ASSERT_GE(i, 0);
        list->setCurrentIndex(i);
        emit list->activated(i);
        QCoreApplication::processEvents();
    };
    // Data 2 carries the green frame on the canvas, no other measurement.
    const QColor green(0, 255, 0);
    choose(two);
    ASSERT_EQ(base->m_info.mergePartner, two);
    EXPECT_TRUE(Framed(view, two, green));
    EXPECT_FALSE(Framed(view, three, green));
    choose(three);
    ASSERT_EQ(base->m_info.mergePartner, three);
    EXPECT_FALSE(Framed(view, two, green));
    EXPECT_TRUE(Framed(view, three, green));

    QPushButton* exit = nullptr;
    for (auto* b : merge->findChildren<QPushButton*>())
        if (b->text() == "Merge Exit")
            exit = b;
    ASSERT_TRUE(exit);
    exit->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(base->m_info.mergeOn, 0);
    EXPECT_FALSE(Framed(view, two, green));
    EXPECT_FALSE(Framed(view, three, green));
}
