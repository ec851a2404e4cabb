// "Color Table Edit for 2 Dimemsion": the modeless editor that stretches and
// shifts a measurement's colour table in two dimensions at once. Dragging in
// the square field sets the shift (across) and the gain (up); the 256
// colours are re-read from the table the preview had when the window opened
// (ColorTableEditor2dim). Only "Save As..." keeps a result.
#pragma once

#include "canvas/ColorTableEditor2dim.h"
#include "view/gui/ColorEditorWindowBase.h"

#include <string>

class QLineEdit;

class CDlgColorEdit_2dim : public ColorEditorWindowBase {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 400;
    static constexpr int kPictureHeight = 700;

    explicit CDlgColorEdit_2dim(CTarqoDoc& doc, QWidget* parent = nullptr,
                                ColorEditorLinks links = {});
    ~CDlgColorEdit_2dim() override;

    static double GainForIndex(int index) { return ColorTableEditor2dim::GainForIndex(index); }
    static int IndexForGain(float gain) { return ColorTableEditor2dim::IndexForGain(gain); }

    // Remaps the preview image's table from the base table.
    void ApplyShiftGain();
    void DrawEditor();
    // "Set Value": the values of the two edits, limited and snapped.
    void OnSetValue();
    void OnSaveAs();
    // 1 written, 0 not opened ("Error[DLG 0561]: File Open Error" + path).
    int WriteColorTableCsv(const std::string& path);

    const ColorTableEditor2dim& Editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnInitDialog() override;
    void ShowValues();

    ColorTableEditor2dim m_editor;
    QLineEdit* m_shiftEdit = nullptr;
    QLineEdit* m_gainEdit = nullptr;
};
