// The side panels offscreen: the memory list and the Control page follow
// adding, clicking and deleting measurements; an empty canvas disables them;
// the page's bars, frame group, Apply All and "HR" write the current record.
#include "ViewTestFixture.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/PanelOperations.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

using view::control::Bar;
using view::control::ScrollCode;

class SidePanels : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        memList = std::make_unique<CMemListView>(*view);
        sheet = std::make_unique<CInfoSheet>(*view);
        control = &sheet->Control();
        CControlView::Links links;
        links.storeCheckStates = [this] { memList->StoreCheckStates(); };
        links.refreshList = [this] { memList->RefreshList(); };
        links.movieExport = [this] { ++exports; };
        control->SetLinks(links);
    }
    void TearDown() override
    {
        sheet.reset();
        memList.reset();
        ViewFixture::TearDown();
    }
    CRmData* Open(const std::string& stem, int frames = 12)
    {
        view->OpenDataFile(Fixture("gsd", Title(stem), 24, 16, frames).string());
        return view->GetCurrentData();
    }
    QString Row(int i, int column) const
    {
        return memList->list->topLevelItem(i)->text(column);
    }

    std::unique_ptr<CMemListView> memList;
    std::unique_ptr<CInfoSheet> sheet;
    CControlView* control = nullptr;
    int exports = 0;
};

TEST_F(SidePanels, EmptyCanvasDisablesTheListAndThePage)
{
    EXPECT_EQ(memList->list->topLevelItemCount(), 0);
    EXPECT_FALSE(memList->commentEdit->isEnabled());
    EXPECT_EQ(memList->commentEdit->text(), " ");
    for (QPushButton* b : {memList->saveButton, memList->saveAsButton, memList->deleteButton})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(control->IsBound());
    EXPECT_FALSE(control->hrButton->isEnabled());
    EXPECT_FALSE(control->vbars[0]->isEnabled());
    // The tabs in their order; the Calculation page is handed in later and
    // lands in its place.
    EXPECT_EQ(sheet->count(), 2);
    sheet->SetPage(CInfoSheet::CalculationPage, new QWidget);
    ASSERT_EQ(sheet->count(), 3);
    EXPECT_EQ(sheet->tabText(0), "File List");
    EXPECT_EQ(sheet->tabText(1), "Control");
    EXPECT_EQ(sheet->tabText(2), "Calculation");
}

TEST_F(SidePanels, RowsAndPageFollowAddingClickingAndDeleting)
{
    CRmData* a = Open("a");
    CRmData* b = Open("b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(memList->list->topLevelItemCount(), 2);
    EXPECT_EQ(Row(0, 1), "LOAD");
    EXPECT_EQ(Row(1, 0).toStdString(), b->GetName());
    EXPECT_TRUE(memList->list->topLevelItem(1)->isSelected());
    EXPECT_TRUE(memList->saveButton->isEnabled());  // a loaded .gsd
    EXPECT_EQ(control->ShownRecord(), &b->m_info);
    EXPECT_EQ(control->aliasEdit->text().toStdString(), b->GetName());

    // A click on row 0 makes its measurement current; the page follows.
    CRmData* selected = nullptr;
    QObject::connect(view.get(), &CTarqoView::currentDataChanged,
                     [&](CRmData* d, CTarqoView::CurrentChange how) {
                         if (how == CTarqoView::CurrentChange::MemoryList)
                             selected = d;
                     });
    bool erased = false;
    memList->GetLinks().endEraseMode = [&] {
        erased = view->GetCurrentData() == b;  // before the selection changes
        return true;
    };
    memList->OnItemClick(0);
    EXPECT_TRUE(erased);
    EXPECT_EQ(view->GetCurrentData(), a);
    EXPECT_EQ(selected, a);
    EXPECT_EQ(control->ShownRecord(), &a->m_info);

    // A comment of 100 characters: the row shows it, the measurement keeps 79.
    memList->commentEdit->setText(QString(100, 'k'));
    memList->OnCommentChange();
    EXPECT_EQ(a->m_info.comment, std::string(79, 'k'));
    EXPECT_EQ(Row(0, 2).size(), 100);
    memList->RefreshList();
    EXPECT_EQ(Row(0, 2).size(), 79);

    // Ticks reach the measurements only through StoreCheckStates or "All".
    memList->allBox->setChecked(false);
    memList->OnAllClicked();
    EXPECT_EQ(a->m_selected, 0);
    EXPECT_EQ(b->m_selected, 0);
    memList->list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(b->m_selected, 0);
    memList->StoreCheckStates();
    EXPECT_EQ(b->m_selected, 1);
    EXPECT_EQ(a->m_selected, 0);

    // Delete (a loaded file: no question) empties the page when nothing is left.
    memList->OnDelete();
    EXPECT_EQ(memList->list->topLevelItemCount(), 1);
    view->SetCurrentData(view->GetDataList().front().get());
    memList->OnDelete();
    EXPECT_EQ(memList->list->topLevelItemCount(), 0);
    EXPECT_FALSE(memList->deleteButton->isEnabled());
    EXPECT_FALSE(control->IsBound());
    EXPECT_FALSE(control->aliasEdit->isEnabled());
}

TEST_F(SidePanels, BarsWriteTheRecord)
{
    CRmData* d = Open("bars");
    ASSERT_TRUE(d);
    d->m_info.analogGain = 0;
    d->m_info.monitorGain = 10;
    control->ShowCurrentData();
    EXPECT_EQ(control->vlabels[int(Bar::AnalogGain)]->text(), "0.0");
    EXPECT_EQ(control->vbars[int(Bar::AnalogGain)]->value(), 58);
    EXPECT_EQ(control->vlabels[int(Bar::MonitorGain)]->text(), "1.0");
    EXPECT_EQ(control->vbars[int(Bar::MonitorGain)]->value(), 54);

    control->OnVScroll(Bar::AnalogGain, ScrollCode::ThumbPosition, 58);
    EXPECT_EQ(control->vlabels[int(Bar::AnalogGain)]->text(), "0.1");
    EXPECT_EQ(d->m_info.analogGain, 1);

    const std::int32_t tc = d->m_info.waveFilterTime;
    control->OnVScroll(Bar::TimeConstant, ScrollCode::PageDown, 0);
    control->OnVScroll(Bar::TimeConstant, ScrollCode::PageUp, 0);
    EXPECT_EQ(d->m_info.waveFilterTime, tc);

    // A thumb drag writes the record; the page's bar follows.
    control->OnVScroll(Bar::ImageGain, ScrollCode::ThumbTrack, 0);
    EXPECT_EQ(d->m_info.imageGain, 9000);
    EXPECT_EQ(control->vlabels[int(Bar::ImageGain)]->text(), "9000");
    view->m_modified = 0;
    control->OnVScroll(Bar::ImageGain, ScrollCode::LineDown, 0);
    EXPECT_EQ(d->m_info.imageGain, 8000);
    EXPECT_EQ(view->m_modified, 1);

    // Offsets: a number is taken, anything else becomes 0.
    control->imageOffsetEdit->setText("-120");
    control->OnOffsetCommit(true);
    EXPECT_EQ(d->m_info.imageOffset, -120);
    control->imageOffsetEdit->setText("x");
    control->OnOffsetCommit(true);
    EXPECT_EQ(d->m_info.imageOffset, 0);
    EXPECT_EQ(control->imageOffsetEdit->text(), "0");
}

TEST_F(SidePanels, AutoMonitorGainSpreadsTheBackgroundLevelsOverTheGreyScale)
{
    CRmData* d = Open("auto");
    ASSERT_TRUE(d);
    const int w = d->m_geometry.width, h = d->m_geometry.height;
    // The background holds two values in a checker; the gain in tenths spreads
    // levels lo..hi (value / 64) over 256 steps and stays within 16 bits.
    const struct {
        std::int16_t a, b, valueScale;
        std::int16_t gain;
        std::int32_t offset;
        const char* label;
    } cases[] = {
        {6400, 7040, 1, 232, -6400, "23.2"},  // levels 100 to 110: 256 / 11
        {-3200, 3200, 1, 25, 3200, "2.5"},    // levels -50 to 50: 256 / 101
        {640, 6400, 4, 112, -640, "11.2"},    // levels 10 to 100: 1024 / 91
        {500, 500, 16, 32767, -448, "3276.7"},  // one level: 4096, at most 3276.7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d->m_background[y * w + x] = (x + y) % 2 ? c.a : c.b;
        d->m_geometry.valueScale = c.valueScale;
        control->ShowCurrentData();
        control->autoGainButton->click();
        EXPECT_EQ(d->m_info.monitorGain, c.gain);
        EXPECT_EQ(d->m_info.monitorOffset, c.offset);
        EXPECT_EQ(control->vlabels[int(Bar::MonitorGain)]->text().toStdString(), c.label);
        EXPECT_EQ(control->monitorOffsetEdit->text().toStdString(), std::to_string(c.offset));
    }
}

TEST_F(SidePanels, ThePageMenuOpensToTheLeftOfThePointerAndReturnsToTheDefaults)
{
    CRmData* d = Open("menu");
    ASSERT_TRUE(d);
    control->ShowCurrentData();
    d->m_info.imageGain = 700;
    const QPoint local(control->width() - 5, control->height() - 5);
    const QPoint at = control->mapToGlobal(local);
    QRect shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menu->geometry();
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Return to Default Setup");
            menu->setActiveAction(menu->actions()[0]);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, at);
    QApplication::sendEvent(control, &event);
    ASSERT_FALSE(shown.isNull());
    EXPECT_LT(shown.left(), at.x());
    if (shown.right() >= at.x())
        EXPECT_LE(shown.left(), QApplication::primaryScreen()->availableGeometry().left() + 10);
    EXPECT_EQ(d->m_info.imageGain, 50);
}

TEST_F(SidePanels, FrameGroupDragStepAndEdits)
{
    CRmData* d = Open("frames", 30);
    ASSERT_TRUE(d);
    RmInfoBlock& r = d->m_info;
    r.frameCursors[0] = 4;
    r.frameCursors[1] = 9;
    r.cursorCount = 2;
    r.startFrame = 2;
    r.endFrame = 20;
    control->ShowCurrentData();
    EXPECT_TRUE(control->cursorRadio[1]->isChecked());
    EXPECT_EQ(control->lastLabel->text(), " 29");

    // A Start drag shows the thumb's frame in image 1; the release puts
    // cursor 1 and the active cursor back.
    control->OnHScroll(CControlView::FrameBar::Start, ScrollCode::ThumbTrack, 12);
    EXPECT_EQ(r.startFrame, 12);
    EXPECT_EQ(r.frameCursors[0], 12);
    EXPECT_EQ(r.cursorCount, 1);
    control->OnHScroll(CControlView::FrameBar::Start, ScrollCode::ThumbPosition, 12);
    EXPECT_EQ(r.frameCursors[0], 4);
    EXPECT_EQ(r.cursorCount, 2);
    EXPECT_EQ(r.startFrame, 12);

    // The cursor bar's arrow stops at N - 2.
    control->cursorEdit->setText("28");
    control->OnHScroll(CControlView::FrameBar::Cursor, ScrollCode::LineDown, 0);
    EXPECT_EQ(r.frameCursors[1], 28);

    // Step from 17 with the range 10..20 and step 3 reaches the end and writes End again.
    r.startFrame = 10;
    r.endFrame = 20;
    r.movieStep = 3;
    r.frameCursors[1] = 17;
    control->ShowCurrentData();
    control->endEdit->setText("x");
    control->OnStep();
    EXPECT_EQ(r.frameCursors[1], 20);
    EXPECT_EQ(control->endEdit->text(), " 20");
    EXPECT_EQ(control->cursorEdit->text(), " 20");
    control->OnRewind();
    EXPECT_EQ(r.frameCursors[1], 10);

    // Start 25 typed while the end is 20: both become 25; 40 is no frame: 0.
    control->startEdit->setText("25");
    control->OnFrameEdit(CControlView::FrameBar::Start);
    EXPECT_EQ(r.startFrame, 25);
    EXPECT_EQ(r.endFrame, 25);
    control->cursorEdit->setText("40");
    control->OnFrameEdit(CControlView::FrameBar::Cursor);
    EXPECT_EQ(r.frameCursors[1], 0);
    EXPECT_EQ(control->cursorEdit->text(), "0");

    // Movie Export goes to its link; movie stays off without a movie.
    control->movieExport->click();
    EXPECT_EQ(exports, 1);
    EXPECT_FALSE(control->movieButton->isEnabled());
}

TEST_F(SidePanels, ApplyAllReachesTickedDataAndHrAddsACopy)
{
    CRmData* a = Open("apply");
    CRmData* b = Open("apply2");
    ASSERT_TRUE(a && b);
    memList->list->topLevelItem(0)->setCheckState(0, Qt::Checked);  // a
    view->SetCurrentData(b);
    control->ShowCurrentData();
    b->m_info.imageGain = 250;
    control->displayApplyAll->click();
    EXPECT_EQ(a->m_selected, 1);
    EXPECT_EQ(a->m_info.imageGain, 250);

    // Zoom x4 is refused for a region 300 pixels wide or wider.
    b->m_geometry.roiWidth = 300;
    control->OnZoom(3);
    EXPECT_EQ(b->m_info.zoom, 2);
    EXPECT_EQ(messages.Messages().back(), "WARNING : can not set more than x2");
    EXPECT_EQ(control->zoomCombo->currentIndex(), 1);
    b->m_geometry.roiWidth = 24;

    const std::size_t before = view->GetDataList().size();
    control->hrButton->click();
    ASSERT_EQ(view->GetDataList().size(), before + 1);
    CRmData* made = view->GetCurrentData();
    EXPECT_EQ(made->GetName(), b->GetName() + "_modify");
    EXPECT_EQ(made->m_geometry.roiHeight, 19);  // trunc(16 x 1.166 + 0.5)
    EXPECT_EQ(memList->list->topLevelItemCount(), int(before + 1));
    EXPECT_EQ(Row(int(before), 1), "CALC");
    EXPECT_EQ(control->ShownRecord(), &made->m_info);
    EXPECT_EQ(made->m_info.mappingName, made->GetName());

    // Each copy's title, display name and mapping name are its whole name:
    // a second copy of b counted, a copy of a copy whose name holds a dot
    // (no extension left to cut) whole. A null source: the copy made last.
    CRmData* dotted = Open("hr.v2");
    const struct {
        CRmData* source;
        std::string name;
    } cases[] = {{b, b->GetName() + "_modify(1)"},
                 {dotted, dotted->GetName() + "_modify"},
                 {nullptr, dotted->GetName() + "_modify_modify"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.source)
            view->SetCurrentData(c.source);
        control->ShowCurrentData();
        control->hrButton->click();
        const CRmData* copy = view->GetCurrentData();
        EXPECT_EQ(copy->m_info.title, c.name);
        EXPECT_EQ(copy->GetName(), c.name);
        EXPECT_EQ(copy->m_info.mappingName, c.name);
    }
}

}  // namespace
