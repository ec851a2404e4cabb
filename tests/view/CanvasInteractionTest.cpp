// The canvas interaction without a window: the rules (hit choice, zoom
// mapping, band results, area export size, wheel step, key table, Delete
// chain) and the press / move / release state machine on real measurements
// with a recording host.
#include "view/CanvasInteraction.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/CanvasDataFixture.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <Qt>

#include <string>
#include <vector>

namespace {

using namespace view;

// ---- rules ----

TEST(CanvasInteractionRules, ZoomMappingDividesOrMultiplies)
{
    struct Row {
        QPoint offset;
        int zoom;
        QPoint pixel;
    };
    // A positive zoom divides and drops the fraction, so 21 at zoom 2 is pixel 10; a negative one
    // multiplies by its size, so 21 at -2 is 42. Zoom 0 leaves the offset as it is, which also
    // avoids a division by zero.
    const Row rows[] = {
        {{21, 41}, 2, {10, 20}},  {{21, 41}, -2, {42, 82}}, {{21, 41}, 1, {21, 41}},
        {{7, 9}, 4, {1, 2}},      {{7, 9}, -4, {28, 36}},   {{7, 9}, 0, {7, 9}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CanvasOffsetToPixel(r.offset, r.zoom), r.pixel) << "zoom " << r.zoom;
}

TEST(CanvasInteractionRules, BandAreaAndWheel)
{
    // Up to 5 pixels to the right still counts as a click that sets a frame, and 6 or more selects
    // a range. One pixel to the left is enough for a reset.
    EXPECT_EQ(DecideBand(100, 103), BandResult::SetFrame);
    EXPECT_EQ(DecideBand(100, 105), BandResult::SetFrame);
    EXPECT_EQ(DecideBand(100, 106), BandResult::SetRange);
    EXPECT_EQ(DecideBand(100, 140), BandResult::SetRange);
    EXPECT_EQ(DecideBand(100, 99), BandResult::ResetRange);

    // Both sides must reach 50 pixels; a long but narrow rectangle does not start an export.
    EXPECT_FALSE(StartsAreaExport(QRect(0, 0, 49, 200)));
    EXPECT_FALSE(StartsAreaExport(QRect(0, 0, 200, 49)));
    EXPECT_TRUE(StartsAreaExport(QRect(0, 0, 50, 50)));
    // Dragging left still gives a rectangle with positive sides. The width is the plain distance,
    // 100 - 40 = 60, without the extra pixel that QRect adds when built from two corner points.
    EXPECT_EQ(SelectionRectTo(QPoint(100, 100), QPoint(40, 160)), QRect(40, 100, 60, 60));

    // Half the wheel delta, cut toward zero, so -1 scrolls nothing and 241 gives 120.
    EXPECT_EQ(WheelScrollPixels(120), 60);
    EXPECT_EQ(WheelScrollPixels(-120), -60);
    EXPECT_EQ(WheelScrollPixels(-1), 0);
    EXPECT_EQ(WheelScrollPixels(241), 120);
}

TEST(CanvasInteractionRules, KeyTableAndDeleteChain)
{
    EXPECT_EQ(KeyActionFor(Qt::Key_F2, false), KeyAction::OpenStripeWindow);
    EXPECT_EQ(KeyActionFor(Qt::Key_F6, false), KeyAction::OpenWaveSizeFix);
    EXPECT_EQ(KeyActionFor(Qt::Key_F12, false), KeyAction::WaveDisplayByPoint);
    EXPECT_EQ(KeyActionFor(Qt::Key_F1, false), KeyAction::None);
    EXPECT_EQ(KeyActionFor(Qt::Key_F10, false), KeyAction::None);
    // Delete has no entry in the key table, because its effect depends on what is selected;
    // DecideDeleteKey settles that below.
    EXPECT_EQ(KeyActionFor(Qt::Key_Delete, false), KeyAction::None);
    // With the second argument true, even a function key gives no action.
    EXPECT_EQ(KeyActionFor(Qt::Key_F3, true), KeyAction::None);
    // Steps are in canvas directions, where y grows downward, so Up is -1.
    EXPECT_EQ(ArrowStep(KeyActionFor(Qt::Key_Up, false)), QPoint(0, -1));
    EXPECT_EQ(ArrowStep(KeyActionFor(Qt::Key_Right, false)), QPoint(1, 0));

    struct Row {
        bool text, line, wave, image, data;
        DeleteTarget target;
        const char* question;
    };
    // The first selected kind wins in the order text, line, wave, sub-image, measurement. The
    // measurement comes last, so it is deleted only when nothing more specific is selected. With
    // no selection the question is empty.
    const Row rows[] = {
        {true, true, true, true, true, DeleteTarget::Text, "Text Delete OK ?"},
        {false, true, true, true, true, DeleteTarget::Line, "Line Delete OK ?"},
        {false, false, false, true, true, DeleteTarget::SubImage, "Image Delete OK ?"},
        {false, false, false, false, true, DeleteTarget::Data, "Data Delete OK ?"},
        {false, false, true, true, true, DeleteTarget::Wave, "Wave Delete OK ?"},
        {false, false, false, false, false, DeleteTarget::None, ""},
    };
    for (const Row& r : rows) {
        const DeleteTarget t = DecideDeleteKey(r.text, r.line, r.wave, r.image, r.data);
        EXPECT_EQ(t, r.target);
        EXPECT_EQ(DeleteQuestion(t), r.question);
    }
}

// Fills only the three fields that the choice is tested with and leaves the rest at their
// defaults.
CHitObject Hit(int kind, QRect rect, CRmData* owner)
{
    CHitObject h;
    h.kind = kind;
    h.rect = rect;
    h.owner = owner;
    return h;
}

TEST(CanvasInteractionRules, SmallestAreaWinsAndTiesGoToTheCurrentMeasurementOrTheDialog)
{
    CRmData a, b;
    // Areas of 10000 and 121 pixels, far enough apart that only the equal rectangles in the rows
    // can tie.
    const QRect big(0, 0, 100, 100), small(10, 10, 11, 11);
    struct Row {
        const char* name;
        std::vector<CHitObject> hits;
        const CRmData* current;
        int index;
        bool ambiguous;
    };
    // Area decides first. Among equal areas, a single hit of the current measurement wins; with
    // none or several of them the choice is ambiguous and the index stays at the first. A text has
    // no owner here, so it never wins a tie through the current measurement.
    const Row rows[] = {
        {"marker over its image",
         {Hit(HIT_WAVE_POINT, small, &a), Hit(HIT_DATA_IMAGE, big, &a)}, nullptr, 0, false},
        {"equal images, second current",
         {Hit(HIT_DATA_IMAGE, big, &a), Hit(HIT_DATA_IMAGE, big, &b)}, &b, 1, false},
        {"equal images, none current",
         {Hit(HIT_DATA_IMAGE, big, &a), Hit(HIT_DATA_IMAGE, big, &b)}, nullptr, 0, true},
        {"text and image, measurement not current",
         {Hit(HIT_DATA_IMAGE, big, &a), Hit(HIT_TEXT, big, nullptr)}, &b, 0, true},
        {"text and image, measurement current",
         {Hit(HIT_TEXT, big, nullptr), Hit(HIT_DATA_IMAGE, big, &a)}, &a, 1, false},
        {"two smallest of the current one",
         {Hit(HIT_WAVE, small, &a), Hit(HIT_WAVE, small, &a)}, &a, 0, true},
    };
    for (const Row& r : rows) {
        const HitChoice c = ChooseHit(r.hits, r.current);
        EXPECT_EQ(c.index, r.index) << r.name;
        EXPECT_EQ(c.ambiguous, r.ambiguous) << r.name;
    }
    // Without hits the index is -1, which callers must check before using it on the list.
    EXPECT_EQ(ChooseHit({}, nullptr).index, -1);
}

// ---- the state machine ----

struct RecordingHost : InteractionHost {
    // The host stands in for the window: it draws nothing and keeps what it was told, so tests can
    // compare counts and last values. The invalidations are not recorded, since no test looks at
    // them.
    void InvalidateData(CRmData*) override {}
    void InvalidateText(CRmText*) override {}
    void InvalidateLine(CRmLine*) override {}
    void RenderDirtyRects() override { ++dirtyRenders; }
    void RenderCanvas() override { ++fullRenders; }
    void Repaint() override {}
    void SetCursorShape(CursorShape s) override { cursor = s; }
    void SetDragOutline(bool on, const QRect& r, std::uint32_t rgb) override
    {
        outlineOn = on;
        outline = r;
        outlineColor = rgb;
    }
    void SetFrameBand(int s, int e) override { band = {s, e}; }
    void SetSelectionRect(bool on, const QRect& r) override
    {
        selectionOn = on;
        selection = r;
    }
    bool Grid() const override { return grid; }
    bool MoveFast() const override { return moveFast; }
    // Plays the selection dialog. The offered hits are copied for the checks, but the result
    // points into the caller's list, so it lives only as long as that list. A choice of -1 stands
    // for a dialog closed without a pick; other values must lie within the list.
    const CHitObject* ChooseObject(const std::vector<CHitObject>& hits, std::int64_t) override
    {
        offered = hits;
        return chooseIndex >= 0 ? &hits[std::size_t(chooseIndex)] : nullptr;
    }
    void InsertText(QPoint p) override { textAt.push_back(p); }
    void EraseAtPoint(CRmData&, QPoint p) override { erasedAt.push_back(p); }
    void EraseModeEnded() override { ++eraseEnded; }
    void ExportArea(const QRect& r) override { exported.push_back(r); }
    void ActiveCursorChosen(int c) override { cursorChosen = c; }
    void ActiveCursorShown() override { ++cursorShown; }
    void AfterRelease() override { ++afterRelease; }

    bool grid = false, moveFast = false;
    int chooseIndex = -1;
    std::vector<CHitObject> offered;
    int dirtyRenders = 0, fullRenders = 0, eraseEnded = 0, cursorShown = 0, afterRelease = 0;
    int cursorChosen = 0;
    CursorShape cursor = CursorShape::Arrow;
    bool outlineOn = false, selectionOn = false;
    QRect outline, selection;
    std::uint32_t outlineColor = 0;
    QPoint band{-1, -1};
    std::vector<QPoint> textAt, erasedAt;
    std::vector<QRect> exported;
};

// The interaction is built from the document and the host, so it is declared after both and
// destroyed before them. The application object comes first and outlives them all.
class CanvasInteractionTest : public ::testing::Test {
protected:
    // A 32 x 24 measurement (zoom 2, 20 frames) at `pos` with its image.
    CRmData* Add(QPoint pos, int zoom = 2)
    {
        // At zoom 2 the 32 x 24 pixels cover 64 x 48 on the canvas. With the image at (100, 100),
        // pixel (5, 7) is found at (110, 114).
        canvasdata::DataShape s;
        s.zoom = zoom;
        s.frames = 20;
        s.store = true;
        auto made = canvasdata::Make(s);
        made->m_info.waveSize = 200;
        made->m_info.regionFrame = -1;
        CRmData* d = doc.AppendData(std::move(made));
        d->SetPosition(pos, false);
        d->AddImage();
        return d;
    }

    canvasdata::ScopedApp app;
    CTarqoDoc doc;
    RecordingHost host;
    CanvasInteraction ui{doc, host};
};

TEST_F(CanvasInteractionTest, EqualOverlappingImagesAskUnlessOneIsCurrent)
{
    // Same place, size and zoom, so the areas tie and neither measurement is current yet. That is
    // the case in which the user must be asked.
    CRmData* a = Add(QPoint(100, 100));
    CRmData* b = Add(QPoint(100, 100));
    const QPoint p(120, 120);

    host.chooseIndex = 1;  // the user picks the second entry
    ui.Press(p, false);
    ASSERT_EQ(host.offered.size(), 2u);
    EXPECT_EQ(host.offered[0].owner, b);  // the tail of the list first
    EXPECT_EQ(host.offered[1].owner, a);
    EXPECT_EQ(doc.GetCurrentData(), a);
    EXPECT_EQ(ui.m_dragData, nullptr);  // no drag after the dialog
    ui.Release(p);

    // The choice made above has become the current measurement, so the same press is no longer
    // ambiguous: no dialog opens and the drag starts at once.
    host.offered.clear();
    ui.Press(p, false);
    EXPECT_TRUE(host.offered.empty());
    EXPECT_EQ(doc.GetCurrentData(), a);
    EXPECT_EQ(ui.m_dragData, a);
    ui.Release(p);

    // Closing the dialog without a choice leaves the selection alone.
    doc.SetCurrentData(nullptr);
    host.chooseIndex = -1;
    ui.Press(p, false);
    EXPECT_EQ(host.offered.size(), 2u);
    EXPECT_EQ(doc.GetCurrentData(), nullptr);
}

TEST_F(CanvasInteractionTest, BandOnTheCurrentWaveSetsFrameRangeOrResets)
{
    CRmData* d = Add(QPoint(100, 100));
    CRmWave* w = d->AddPointWave(QPoint(10, 8));
    doc.SetCurrentData(d);
    doc.SetCurrentWave(w);
    const QRect box = w->GetRect();
    // Inside the box, where a press starts a band; the drag test further down presses above the
    // box instead.
    const QPoint start(box.x() + 20, box.y() + 50);

    ui.Press(start, false);
    ASSERT_EQ(ui.m_rangeStartX, start.x());
    // Three pixels is within the limit of five, so this counts as a click. The cursor goes to the
    // frame under the press, not under the release.
    ui.Move(start + QPoint(3, 0));
    ui.Release(start + QPoint(3, 0));
    EXPECT_EQ(d->m_info.frameCursors[0], w->GetFrameAtX(start.x()));
    EXPECT_EQ(host.cursorShown, 1);
    // -1 marks that no band is open; a finished release must return to it.
    EXPECT_EQ(ui.m_rangeStartX, -1);

    // Both frames are worked out before the drag, so a range set by the drag cannot change the
    // expected values.
    const int first = w->GetFrameAtX(start.x()), last = w->GetFrameAtX(start.x() + 40);
    ui.Press(start, false);
    ui.Move(start + QPoint(40, 0));
    ui.Release(start + QPoint(40, 0));
    EXPECT_LT(first, last);
    EXPECT_EQ(d->m_info.startFrame, first);
    EXPECT_EQ(d->m_info.endFrame, last);

    // Left of the start: the saved range, with its flag set.
    d->m_info.useAltRange = 1;
    // With the flag set, a drag to the left goes back to this range, 2 to 7. Once the flag is
    // cleared, the same drag gives all 20 frames, 0 to 19.
    d->m_info.altStartFrame = 2;
    d->m_info.altEndFrame = 7;
    ui.Press(start, false);
    ui.Move(start - QPoint(10, 0));
    ui.Release(start - QPoint(10, 0));
    EXPECT_EQ(d->m_info.startFrame, 2);
    EXPECT_EQ(d->m_info.endFrame, 7);
    d->m_info.useAltRange = 0;
    ui.Press(start, false);
    ui.Move(start - QPoint(10, 0));
    ui.Release(start - QPoint(10, 0));
    EXPECT_EQ(d->m_info.startFrame, 0);
    EXPECT_EQ(d->m_info.endFrame, 19);

    // The band ends at the box's right edge.
    ui.Press(start, false);
    ui.Move(QPoint(box.right() + 300, start.y()));
    // The pointer is far outside, but the band stops at x + width, which is one more than
    // QRect::right().
    EXPECT_EQ(ui.m_rangeEndX, box.x() + box.width());
}

TEST_F(CanvasInteractionTest, BoxDragBesideTheBandSnapsToTheGrid)
{
    CRmData* d = Add(QPoint(100, 100));
    CRmWave* w = d->AddPointWave(QPoint(10, 8));
    doc.SetCurrentData(d);
    doc.SetCurrentWave(w);
    const QPoint pos = w->GetPosition();
    host.grid = true;
    // 15 px above the box: inside the 20 px handle, outside the band.
    const QPoint press(pos.x() + 30, pos.y() - 15);
    ui.Press(press, false);
    EXPECT_EQ(ui.m_dragWave, w);
    EXPECT_EQ(ui.m_rangeStartX, -1);
    ui.Move(press + QPoint(13, 27));
    // Snapping at each move would hide small movements of the pointer, so the box follows exactly
    // and is put on the 10-pixel grid at the release.
    EXPECT_EQ(w->GetPosition(), pos + QPoint(13, 27));  // not snapped while dragging
    EXPECT_TRUE(host.outlineOn);
    // The colour has red in its lowest byte, so 0xFF0000 is blue and the 0x0000FF of a dragged
    // measurement is red.
    EXPECT_EQ(host.outlineColor, 0xFF0000u);  // blue
    ui.Release(press + QPoint(13, 27));
    EXPECT_EQ(w->GetPosition().x() % 10, 0);
    EXPECT_EQ(w->GetPosition().y() % 10, 0);
    EXPECT_FALSE(host.outlineOn);
}

TEST_F(CanvasInteractionTest, DraggedMeasurementMovesItsImageLiveAndItsWavesAtRelease)
{
    CRmData* d = Add(QPoint(100, 100));
    CRmWave* w = d->AddPointWave(QPoint(10, 8));
    // The start positions are kept because waves and colour bar must shift by the same (50, 30) as
    // the image, but only when the button is released.
    const QPoint wavePos = w->GetPosition();
    const QPoint barPos = d->m_colorBar->GetPosition();
    const QPoint press(110, 110);
    ui.Press(press, false);
    ASSERT_EQ(ui.m_dragData, d);
    EXPECT_EQ(d->m_info.cursorCount, 1);
    // The press may render too, so the count is taken after it; the drag must then add nothing and
    // the release exactly one.
    const int rendersBefore = host.fullRenders;

    ui.Move(press + QPoint(50, 30));
    EXPECT_EQ(d->GetImageRect().topLeft(), QPoint(150, 130));
    EXPECT_EQ(w->GetPosition(), wavePos);  // waves wait for the release
    EXPECT_EQ(host.fullRenders, rendersBefore);  // no render while dragging
    EXPECT_EQ(host.outlineColor, 0x0000FFu);  // red

    ui.Release(press + QPoint(50, 30));
    EXPECT_EQ(w->GetPosition(), wavePos + QPoint(50, 30));
    EXPECT_EQ(d->m_colorBar->GetPosition(), barPos + QPoint(50, 30));
    EXPECT_EQ(host.fullRenders, rendersBefore + 1);
}

TEST_F(CanvasInteractionTest, SelectionRectangleStartsTheAreaExportFrom50x50)
{
    Add(QPoint(100, 100));
    struct Row {
        QPoint to;
        bool exports;
    };
    // 549 is only 49 pixels from the start, so the height of 200 does not help. 550 and 450 both
    // give 50 x 50, to the right and to the left of the press.
    const Row rows[] = {{{549, 700}, false}, {{550, 550}, true}, {{450, 450}, true}};
    for (const Row& r : rows) {
        host.exported.clear();
        // The point lies well outside the only image, so the press hits nothing: it clears the
        // current measurement and begins a selection.
        ui.Press(QPoint(500, 500), false);
        EXPECT_EQ(doc.GetCurrentData(), nullptr);
        EXPECT_TRUE(ui.m_areaSelecting);
        ui.Move(r.to);
        ui.Release(r.to);
        EXPECT_FALSE(ui.m_areaSelecting);
        EXPECT_EQ(host.exported.size(), r.exports ? 1u : 0u);
    }
    // Read from the last row, which does export. Its drag went up and left, so the corner is the
    // release point.
    EXPECT_EQ(host.exported.back(), QRect(450, 450, 50, 50));
}

TEST_F(CanvasInteractionTest, CtrlClicksCollectLinesAndAPlainClickStartsAgain)
{
    CRmLine* l1 = doc.AppendLine(std::make_unique<CRmLine>(QPoint(600, 600), QPoint(700, 600)));
    CRmLine* l2 = doc.AppendLine(std::make_unique<CRmLine>(QPoint(600, 700), QPoint(700, 700)));
    CRmLine* l3 = doc.AppendLine(std::make_unique<CRmLine>(QPoint(600, 800), QPoint(700, 800)));
    ui.Press(QPoint(650, 600), false);
    ui.Release(QPoint(650, 600));
    // The true flag is the Ctrl key: the line joins the selection in the order of the clicks,
    // while the first line stays the current one.
    ui.Press(QPoint(650, 700), true);
    ui.Release(QPoint(650, 700));
    ui.Press(QPoint(650, 800), true);
    ui.Release(QPoint(650, 800));
    EXPECT_EQ(doc.SelectedLines(), (std::vector<CRmLine*>{l1, l2, l3}));
    EXPECT_EQ(doc.GetCurrentLine(), l1);

    // The third line is already selected, but a plain click still drops the others and makes it
    // the only and current one.
    ui.Press(QPoint(650, 800), false);
    EXPECT_EQ(doc.SelectedLines(), (std::vector<CRmLine*>{l3}));
    EXPECT_EQ(doc.GetCurrentLine(), l3);
}

TEST_F(CanvasInteractionTest, ArrowsKeepThePointInsideAndDoubleClickAddsInnerPixelsOnly)
{
    CRmData* d = Add(QPoint(100, 100));
    CRmWave* w = d->AddPointWave(QPoint(0, 5));
    doc.SetCurrentData(d);
    doc.SetCurrentWave(w);
    const int marginX = w->GetPoint().x();  // the wave's own margin may hold it inside
    // The result tells that there was a wave to move, not that it moved: at the left edge the
    // point stays and the answer is still true.
    EXPECT_TRUE(ui.MoveWavePoint(-1, 0));
    EXPECT_EQ(w->GetPoint().x(), marginX);
    EXPECT_GE(w->GetPoint().x(), 0);
    EXPECT_TRUE(ui.MoveWavePoint(0, 1));
    EXPECT_EQ(w->GetPoint().y(), 6);
    // Moving a wave's point does not mark the document as changed, while adding a wave by double
    // click, further down, does.
    EXPECT_EQ(doc.m_modified, 0);
    doc.SetCurrentWave(nullptr);
    EXPECT_FALSE(ui.MoveWavePoint(1, 0));

    const std::size_t waves = d->m_waves.size();
    // The offset 62 at zoom 2 is pixel 31, the last of 32 columns. The outermost pixels take no
    // new wave.
    ui.DoubleClick(QPoint(100 + 2 * 31, 110));  // pixel x 31 = ROI width - 1
    EXPECT_EQ(d->m_waves.size(), waves);
    // Offsets 10 and 14 at zoom 2 give pixel (5, 7). The new wave is appended last and becomes the
    // current one.
    ui.DoubleClick(QPoint(100 + 2 * 5, 100 + 2 * 7));
    ASSERT_EQ(d->m_waves.size(), waves + 1);
    EXPECT_EQ(doc.GetCurrentWave(), d->m_waves.back().get());
    EXPECT_EQ(d->m_waves.back()->GetPoint(), QPoint(5, 7));
    EXPECT_EQ(doc.m_modified, 1);
}

TEST_F(CanvasInteractionTest, ModesInsertTextDrawLinesAndEraseUntilTheRelease)
{
    CRmData* d = Add(QPoint(100, 100));
    ui.m_textInsertMode = true;
    ui.Press(QPoint(300, 300), false);
    EXPECT_EQ(host.textAt, (std::vector<QPoint>{QPoint(300, 300)}));
    ui.m_textInsertMode = false;

    ui.m_lineInsertMode = true;
    // The width is set before the press, because the line is created there; the moves then only
    // carry its end along.
    ui.m_lineWidth = 3;
    ui.Press(QPoint(300, 400), false);
    ui.Move(QPoint(380, 420));
    ui.Release(QPoint(380, 420));
    ASSERT_EQ(doc.GetLineList().size(), 1u);
    EXPECT_EQ(doc.GetLineList()[0]->GetEnd(), QPoint(380, 420));
    EXPECT_EQ(doc.GetLineList()[0]->GetLineWidth(), 3);
    // After the release the line belongs to the document alone, and the next press must not go on
    // changing it.
    EXPECT_EQ(ui.m_lineBeingDrawn, nullptr);
    ui.m_lineInsertMode = false;

    ui.m_eraseMode = 1;
    // The target is held through the document's registry instead of as a bare pointer.
    ui.m_eraseTarget = DataRef(doc.Registry(), d);
    ui.Move(QPoint(110, 110));  // no press yet: nothing erased
    ui.Press(QPoint(110, 110), false);
    ui.Move(QPoint(112, 112));
    ui.Move(QPoint(20, 20));  // outside the image
    ui.Release(QPoint(112, 112));
    // Only the move made inside the image while the button was down erases, and it passes the
    // canvas point, not the image pixel. The press, the release and the move outside add nothing.
    EXPECT_EQ(host.erasedAt, (std::vector<QPoint>{QPoint(112, 112)}));
    // One release ends the mode, so erasing again needs it to be switched on anew.
    EXPECT_EQ(ui.m_eraseMode, 0);
    EXPECT_EQ(host.eraseEnded, 1);
}

TEST_F(CanvasInteractionTest, AMeasurementDeletedDuringADragIsForgotten)
{
    CRmData* d = Add(QPoint(100, 100));
    ui.Press(QPoint(110, 110), false);
    ASSERT_EQ(ui.m_dragData, d);
    // Deleted between press and release. The drag must lose its target by itself, since nothing
    // here tells the interaction about it.
    doc.DestroyData(d);
    EXPECT_EQ(ui.m_dragData, nullptr);
    // The rest of the gesture still arrives. It must not touch the deleted measurement, yet the
    // release has to run to its end and report to the host once.
    ui.Move(QPoint(150, 150));
    ui.Release(QPoint(150, 150));
    EXPECT_EQ(host.afterRelease, 1);
}

}  // namespace
