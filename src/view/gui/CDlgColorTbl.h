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
#include "view/gui/ColorEditorWindowBase.h"

#include <string>

class QRadioButton;
class QScrollBar;

class CDlgColorTbl : public ColorEditorWindowBase {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 400;
    static constexpr int kPictureHeight = 650;

    explicit CDlgColorTbl(CTarqoDoc& doc, QWidget* parent = nullptr, ColorEditorLinks links = {});
    ~CDlgColorTbl() override;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnInitDialog() override;
    void OnChannel(int channel);
    void OnScrollAction(int action);

    ColorTableEditor m_editor;
    QRadioButton* m_red = nullptr;
    QRadioButton* m_green = nullptr;
    QRadioButton* m_blue = nullptr;
    QScrollBar* m_scroll = nullptr;
};
