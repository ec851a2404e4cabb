/*
 * Renders the canvas document without a widget: it copies the document into a CanvasScene, has
 * that planned into render steps and runs the steps on a painter. BuildScene lists measurements,
 * texts and lines in document order, so an index in a step is also an index into the document's
 * list, which is how DocumentPainter finds the object to draw. The scene is rebuilt on each render
 * call, and the document's lists must not change before the steps have run. RenderCanvasPicture
 * sends the same path to an image of its own.
 */
#include "view/CanvasRendering.h"

#include "app/CTarqoApp.h"
#include "app/CanvasSizes.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/Profile.h"
#include "view/CTarqoDoc.h"

#include <QPainter>

#include <algorithm>

namespace view {

bool ReadGridSetting(const platform::Profile& profile)
{
    // An absent entry gives the default 1, so the grid starts on; a stored value other than 1,
    // such as 2, reads as off.
    return profile.GetInt("Tarqo", "Grid", 1) == 1;
}

void WriteGridSetting(platform::Profile& profile, bool grid)
{
    profile.WriteInt("Tarqo", "Grid", grid ? 1 : 0);
}

CanvasSettings LoadSavedCanvas(CTarqoApp& app)
{
    // The application's present size and pages go in as the fallback, so this must run before the
    // two assignments below overwrite them.
    const SavedCanvas saved =
        ReadSavedCanvas(app.GetProfile(), app.GetCanvasSize(), app.m_canvasPages);
    app.SetCanvasSize(saved.size);
    app.m_canvasPages = saved.pages;
    // Rendering gets at least one page: a saved 0 becomes 1 here, while the application keeps the
    // 0.
    return CanvasSettings{saved.size.width(), saved.size.height(), std::max(1, int(saved.pages)),
                          ReadGridSetting(app.GetProfile())};
}

CanvasScene BuildScene(const CTarqoDoc& doc, const CanvasSettings& settings, QPainter& measure,
                       bool movingWavePoint)
{
    CanvasScene scene;
    scene.canvasWidth = settings.width;
    scene.canvasHeight = settings.height;
    scene.canvasPages = settings.pages;
    scene.grid = settings.grid;
    scene.data.reserve(doc.GetDataList().size());
    for (const auto& d : doc.GetDataList())
        scene.data.push_back({d->GetBoundingRect(measure), d->GetImageRect()});
    const CRmData* current = doc.GetCurrentData();
    scene.currentData = doc.IndexOf(current);
    scene.markedData = doc.IndexOf(doc.GetMarkedData());
    // Without the merge switch the partner stays -1, so its frame goes away even while the partner
    // pointer is still set.
    if (current && current->m_info.mergeOn && current->m_info.mergePartner)
        scene.mergePartner = doc.IndexOf(current->m_info.mergePartner);
    if (const CRmWave* wave = doc.GetCurrentWave()) {
        scene.hasCurrentWave = true;
        scene.currentWaveRect = wave->GetRect();
        scene.showWaveValue = movingWavePoint && !wave->IsAnalog();
    }
    if (const CRmImg* image = doc.GetCurrentImage()) {
        scene.hasCurrentImage = true;
        scene.currentImageRect = image->GetRect();
    }
    scene.texts.reserve(doc.GetTextList().size());
    for (const auto& t : doc.GetTextList()) scene.texts.push_back(t->Measure(measure));
    scene.currentText = doc.GetCurrentText() ? doc.IndexOfText(doc.GetCurrentText()) : -1;
    for (const CRmText* t : doc.SelectedTexts()) {
        const int i = doc.IndexOfText(t);
        // A selected text that is not in the document's list has no index and is left out, so the
        // indices kept here are valid for scene.texts.
        if (i >= 0)
            scene.selectedTexts.push_back(i);
    }
    scene.lines.reserve(doc.GetLineList().size());
    for (const auto& l : doc.GetLineList()) scene.lines.push_back(l->GetRect());
    scene.currentLine = doc.GetCurrentLine() ? doc.IndexOfLine(doc.GetCurrentLine()) : -1;
    for (const CRmLine* l : doc.SelectedLines()) {
        const int i = doc.IndexOfLine(l);
        if (i >= 0)
            scene.selectedLines.push_back(i);
    }
    return scene;
}

void DocumentPainter::DrawData(QPainter& p, int index, bool highlightCurrentWave)
{
    const auto& list = m_doc.GetDataList();
    // The sign is tested before the cast, which would turn a negative index into a huge unsigned
    // value; an index outside the list draws nothing.
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    list[std::size_t(index)]->Draw(p, highlightCurrentWave ? m_doc.GetCurrentWave() : nullptr);
}

void DocumentPainter::DrawWaveValue(QPainter& p)
{
    if (m_doc.GetCurrentData() && m_doc.GetCurrentWave())
        m_doc.GetCurrentWave()->DrawValueText(p, m_doc.GetCurrentData()->m_info.frameCursors[0]);
}

void DocumentPainter::DrawText(QPainter& p, int index)
{
    const auto& list = m_doc.GetTextList();
    if (index >= 0 && std::size_t(index) < list.size())
        list[std::size_t(index)]->Draw(p);
}

void DocumentPainter::DrawLine(QPainter& p, int index)
{
    const auto& list = m_doc.GetLineList();
    if (index >= 0 && std::size_t(index) < list.size())
        list[std::size_t(index)]->Draw(p);
}

void RenderDocumentRect(const CTarqoDoc& doc, const CanvasSettings& settings, QPainter& painter,
                        const QRect& r, bool withFrames, bool movingWavePoint)
{
    // The texts are measured on the same painter that draws them, so their frames fit the drawn
    // text.
    const CanvasScene scene = BuildScene(doc, settings, painter, movingWavePoint);
    DocumentPainter objects(doc);
    RenderCanvasSteps(painter, PlanRenderRect(scene, r, withFrames), objects);
}

QImage RenderCanvasPicture(const CTarqoDoc& doc, const CanvasSettings& settings, const QRect& r,
                           bool withFrames, bool movingWavePoint)
{
    QImage image = imagefile::NewImage(r.size(), QImage::Format_RGB888);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves r's corner to pixel (0, 0): with r starting at (0, 2000), the canvas point (10, 2050)
    // lands on (10, 50).
    painter.translate(-r.topLeft());
    RenderDocumentRect(doc, settings, painter, r, withFrames, movingWavePoint);
    return image;
}

}  // namespace view
