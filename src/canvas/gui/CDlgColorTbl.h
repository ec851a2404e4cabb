// "Color Table Edit": the modeless editor of a measurement's colour table.
// It shows the measurement's frame through the table being edited, the
// colour bar, the histogram of the display levels and the three colour
// curves with their control points, and edits the table by dragging a
// control point, by stretching the curves with a drag on the bar, and by
// shifting them with the scroll bar (ColorTableEditor). The table edited is
// that of the measurement's preview image; only "Apply for Canvas" makes it
// the program's colour table.
#pragma once

#include "canvas/ColorTableEditor.h"
#include "canvas/DibBuffer.h"
#include "canvas/gui/ColorEditorLinks.h"

#include <QDialog>
#include <QImage>

#include <string>

class CRmData;
class QRadioButton;
class QScrollBar;

class CDlgColorTbl : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 400;
    static constexpr int kPictureHeight = 650;

    explicit CDlgColorTbl(QWidget* parent = nullptr, ColorEditorLinks links = {});
    ~CDlgColorTbl() override;

    // The measurement to edit; the view sets it before Create.
    void SetData(CRmData* data) { m_data = data; }
    CRmData* GetData() const { return m_data; }
    void SetLinks(ColorEditorLinks links) { m_links = std::move(links); }

    // Opens the window (OnInitDialog) when a measurement is set; false
    // without one or when it is open already.
    bool Create();
    bool IsOpen() const { return m_open; }
    // Closes the window: the preview image is deleted, unapplied edits are
    // lost; the object stays for the next opening.
    void DestroyWindow();
    // The measurement is about to be deleted: the editor lets go of it and
    // asks to be closed.
    void LetGoOfData(CRmData* data);

    // Rebuilds the control points from the preview's table and redraws.
    void Refresh();
    // Draws the editor picture.
    void DrawEditor();

    // The button handlers.
    void OnApplyForCanvas();
    void OnColorSaveCsv();
    void OnImageSaveBmp();
    // Writes the table as a colour-table file; false (DLG 0563 shown) when
    // the file cannot be written.
    bool WriteColorTableCsv(const std::string& path);
    // Writes the rendered preview as a 24-bit BMP; false (DLG 0564) on error.
    bool WriteImageBmp(const std::string& path);
    // "<path without extension>-<frame>frm.bmp".
    std::string DefaultBmpName() const;

    const ColorTableEditor& Editor() const { return m_editor; }
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void OnChannel(int channel);
    void OnScrollAction(int action);
    void PushTableToPreview();
    void ReleasePreview();

    ColorEditorLinks m_links;
    CRmData* m_data = nullptr;
    ColorTableEditor m_editor;
    QImage m_picture;
    DibBuffer m_barPixels;
    bool m_barOk = false;
    bool m_open = false;
    QRadioButton* m_red = nullptr;
    QRadioButton* m_green = nullptr;
    QRadioButton* m_blue = nullptr;
    QScrollBar* m_scroll = nullptr;
};
