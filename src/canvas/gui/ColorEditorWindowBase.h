// What the two colour-table editor windows share: the measurement they are
// bound to, opening and closing with its preview image (created when the
// window opens, deleted when it closes or the measurement goes), the editor
// picture with the preview, histogram and colour bar, the close request to
// the view, and saving a table as a colour-table file.
#pragma once

#include "canvas/DibBuffer.h"
#include "canvas/gui/ColorEditorLinks.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <string>

class CRmData;
class CRmImg;
class QPushButton;
struct ColorTable;

class ColorEditorWindowBase : public QDialog {
    Q_OBJECT
public:
    ~ColorEditorWindowBase() override;

    // The measurement to edit; the view sets it before Create.
    void SetData(CRmData* data) { m_data = data; }
    CRmData* GetData() const { return m_data; }
    void SetLinks(ColorEditorLinks links) { m_links = std::move(links); }

    // Opens the window (OnInitDialog) when a measurement is set; false
    // without one or when it is open already: the window is not raised or
    // rebound.
    bool Create();
    bool IsOpen() const { return m_open; }
    // Closes the window: the preview image is deleted, unapplied edits are
    // lost; the object stays for the next opening.
    void DestroyWindow();
    // The measurement is about to be deleted: the editor lets go of it and
    // asks to be closed.
    void LetGoOfData(CRmData* data);

    const QImage& Picture() const { return m_picture; }

protected:
    // `memoryError` is reported when the colour bar's bitmap cannot be had.
    ColorEditorWindowBase(QWidget* parent, ColorEditorLinks links, const char* title,
                          const char* memoryError);

    virtual void OnInitDialog() = 0;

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

    void closeEvent(QCloseEvent* event) override;

    ColorEditorLinks m_links;
    CRmData* m_data = nullptr;
    QImage m_picture;
    DibBuffer m_barPixels;
    bool m_barOk = false;
    bool m_open = false;

private:
    void ReleasePreview();
};
