// What the two colour-table editor windows share: the preview image of their
// measurement (created when the window opens, deleted when it is destroyed or
// the measurement goes), the editor picture with the preview, histogram and
// colour bar, and saving a table as a colour-table file. Opening, closing,
// the measurement and the keys are those of every modeless window
// (CModelessWindow).
#pragma once

#include "canvas/DibBuffer.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/ColorEditorLinks.h"

#include <QImage>

#include <optional>
#include <string>

class CRmData;
class CRmImg;
class QPushButton;
struct ColorTable;

class ColorEditorWindowBase : public CModelessWindow {
    Q_OBJECT
public:
    ~ColorEditorWindowBase() override;

    void SetLinks(ColorEditorLinks links) { m_links = std::move(links); }

    const QImage& Picture() const { return m_picture; }

protected:
    // `memoryError` is reported when the colour bar's bitmap cannot be had;
    // `closedMessage` (w 1) tells the owner that the window closed.
    ColorEditorWindowBase(CTarqoDoc& doc, QWidget* parent, ColorEditorLinks links,
                          const char* title, const char* memoryError, std::uint32_t closedMessage);

    // Destroying the window deletes the preview image; unapplied edits are lost.
    void OnDestroyWindow() override;
    // The measurement is about to be deleted: the preview goes with it and
    // the window closes.
    void OnDataRemoved(CRmData* data) override;

    // Opens the preview: a white picture of `width` x `height`, the
    // measurement's preview image, the window marked open. Returns the table
    // to start from (the preview's, else the measurement's own).
    ColorTable OpenPreview(int width, int height);
    // The measurement's preview image, or null.
    CRmImg* PreviewImage() const;
    // Shows `table` in the preview image.
    void PushTableToPreview(const ColorTable& table);

    // Paints the upper part of the editor picture: the preview image, the
    // "[HistGram]" and "[Bar]" labels, the histogram and the colour bar (the
    // bar over the histogram's base line or, with `histogramOverBar`, under
    // it).
    void DrawPreviewPart(QPainter& p, const ColorTable& table, bool histogramOverBar);

    // A push button with its control id as object name.
    QPushButton* AddButton(int id, const char* text, QRect geometry);
    // The name to save a colour-table file as, asked of the user.
    std::optional<std::string> AskCsvName();
    // Writes `table` as a colour-table file; false, with `errorTag` + path
    // reported, when it cannot be written.
    static bool WriteTableFile(const std::string& path, const ColorTable& table,
                               const char* errorTag);
    // "file saved : <path>" in the main frame's status bar.
    void ShowSaved(const std::string& path);

    ColorEditorLinks m_links;
    QImage m_picture;
    DibBuffer m_barPixels;
    bool m_barOk = false;
};
