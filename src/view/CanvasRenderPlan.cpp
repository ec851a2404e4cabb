/*
 * Turns a scene and a rectangle into an ordered list of drawing steps and paints nothing itself.
 * The background (white fill, then grid) comes before the objects, and within the objects page
 * lines precede measurements, then texts, then lines. That order decides what covers what, so a
 * step moved in the list changes the picture. The scene refers to its objects by index, and an
 * index out of range counts as none.
 */
#include "view/CanvasRenderPlan.h"

#include "view/CanvasLayout.h"

namespace view {
namespace {

RenderStep Step(RenderStep::Kind kind)
{
    // Value-initialised, so fields that a kind does not use hold no garbage.
    RenderStep s{};
    s.kind = kind;
    return s;
}

RenderStep LineStep(QPoint from, QPoint to, CanvasPen pen)
{
    RenderStep s = Step(RenderStep::Kind::Line);
    s.from = from;
    s.to = to;
    s.pen = pen;
    return s;
}

RenderStep FrameStep(const QRect& rect, CanvasPen pen)
{
    RenderStep s = Step(RenderStep::Kind::Frame);
    s.rect = rect;
    s.pen = pen;
    return s;
}

RenderStep IndexStep(RenderStep::Kind kind, int index, bool highlight = false)
{
    RenderStep s = Step(kind);
    s.index = index;
    s.highlight = highlight;
    return s;
}

QRect DataFrame(const QRect& image)
{
    return image.adjusted(-kDataFrameMargin, -kDataFrameMargin, kDataFrameMargin, kDataFrameMargin);
}

bool Valid(int index, std::size_t size)
{
    return index >= 0 && std::size_t(index) < size;
}

// Steps 6 and 7: annotations of one kind.
void PlanAnnotations(std::vector<RenderStep>& out, const std::vector<QRect>& rects, int current,
                     const std::vector<int>& selected, const QRect& r, RenderStep::Kind draw)
{
    // The current annotation is left out here and planned after the others, so that it and its
    // frame lie on top of them.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (static_cast<int>(i) != current && rects[i].intersects(r))
            out.push_back(IndexStep(draw, static_cast<int>(i)));
    }
    if (Valid(current, rects.size()) && rects[std::size_t(current)].intersects(r)) {
        out.push_back(IndexStep(draw, current));
        out.push_back(FrameStep(rects[std::size_t(current)], CanvasPen::Annotation));
    }
    // Selection frames are not tested against r: each valid entry gets one, even where its object
    // was skipped above.
    for (int s : selected) {
        if (Valid(s, rects.size()))
            out.push_back(FrameStep(rects[std::size_t(s)], CanvasPen::Annotation));
    }
}

}  // namespace

CanvasPenStyle PenStyle(CanvasPen pen)
{
    switch (pen) {
        case CanvasPen::Grid:
            return {255, 255, 128, 1, false};
        case CanvasPen::PageLine:
            return {127, 127, 127, 1, true};
        case CanvasPen::CurrentData:
            return {255, 0, 0, 3, false};
        case CanvasPen::PartnerData:
            return {0, 255, 0, 3, false};
        case CanvasPen::CurrentObject:
            return {0, 0, 255, 2, false};
        case CanvasPen::Annotation:
            return {100, 100, 100, 1, false};
    }
    // Reached only by a value outside the pens listed above.
    return {0, 0, 0, 1, false};
}

std::vector<RenderStep> PlanRenderRect(const CanvasScene& scene, const QRect& r, bool withFrames)
{
    std::vector<RenderStep> out = PlanBackground(scene, r);
    std::vector<RenderStep> objects = PlanObjects(scene, r, withFrames);
    out.insert(out.end(), objects.begin(), objects.end());
    return out;
}

std::vector<RenderStep> PlanBackground(const CanvasScene& scene, const QRect& r)
{
    std::vector<RenderStep> out;

    RenderStep fill = Step(RenderStep::Kind::FillWhite);
    fill.rect = r;
    out.push_back(fill);

    if (scene.grid) {
        // The first line may lie left of r: for x 50 and width 30 the lines are 40 and 60, as 80
        // is the exclusive edge.
        for (int x : GridLinesX(r))
            out.push_back(LineStep({x, r.y()}, {x, BottomEdge(r)}, CanvasPen::Grid));
        for (int y : GridLinesY(r))
            out.push_back(LineStep({r.x(), y}, {RightEdge(r), y}, CanvasPen::Grid));
    }
    return out;
}

std::vector<RenderStep> PlanObjects(const CanvasScene& scene, const QRect& r, bool withFrames)
{
    std::vector<RenderStep> out;
    if (withFrames) {
        // Page lines span the whole canvas width whatever r is; a height of 2400 with 3 pages
        // gives y 800 and 1600.
        for (int y : PageLineYs(scene.canvasHeight, scene.canvasPages))
            out.push_back(LineStep({0, y}, {scene.canvasWidth, y}, CanvasPen::PageLine));
    }

    // Frames go with their measurement: a frame lies inside the measurement's
    // bounds, so a rectangle that misses the bounds misses the frame too.
    const bool hasCurrent = Valid(scene.currentData, scene.data.size());
    for (std::size_t i = 0; i < scene.data.size(); ++i) {
        const int index = static_cast<int>(i);
        // The current measurement waits for the block below the loop, which puts it over its
        // neighbours. With an index of -1 nothing is held back.
        if (index == scene.currentData || !scene.data[i].bounds.intersects(r))
            continue;
        out.push_back(IndexStep(RenderStep::Kind::DrawData, index));
        if (!withFrames)
            continue;
        if (index == scene.markedData)
            out.push_back(FrameStep(DataFrame(scene.data[i].image), CanvasPen::PartnerData));
        // The partner needs a valid current measurement to be framed, whereas the marked one above
        // does not.
        if (hasCurrent && index == scene.mergePartner)
            out.push_back(FrameStep(DataFrame(scene.data[i].image), CanvasPen::PartnerData));
    }

    if (hasCurrent) {
        const CanvasScene::Data& cur = scene.data[std::size_t(scene.currentData)];
        // The wave and image frames have no test of their own; they depend on these bounds meeting
        // r.
        if (cur.bounds.intersects(r)) {
            out.push_back(IndexStep(RenderStep::Kind::DrawData, scene.currentData, true));
            if (withFrames) {
                out.push_back(FrameStep(DataFrame(cur.image), CanvasPen::CurrentData));
                if (scene.hasCurrentWave) {
                    out.push_back(FrameStep(scene.currentWaveRect, CanvasPen::CurrentObject));
                    // The value is planned only along with the wave's frame, so a plan without
                    // frames leaves it out too.
                    if (scene.showWaveValue)
                        out.push_back(Step(RenderStep::Kind::DrawWaveValue));
                }
                if (scene.hasCurrentImage)
                    out.push_back(FrameStep(scene.currentImageRect, CanvasPen::CurrentObject));
            }
        }
    }

    // withFrames is not passed on: texts and lines get their frames in either case.
    PlanAnnotations(out, scene.texts, scene.currentText, scene.selectedTexts, r,
                    RenderStep::Kind::DrawText);
    PlanAnnotations(out, scene.lines, scene.currentLine, scene.selectedLines, r,
                    RenderStep::Kind::DrawLine);
    return out;
}

}  // namespace view
