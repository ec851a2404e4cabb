// "Ref Image Substitute" (a copy of the current measurement over another
// one's background) and "Back Image Substitute" (the current measurement's
// image takes its grey part from another one's background, until "Undo").
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class CRmData;
class CTarqoDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgRefImageChange : public QDialog {
    Q_OBJECT
public:
    CDlgRefImageChange(CTarqoDoc& doc, CRmData& current, QWidget* parent);

    CRmData* m_chosen = nullptr;
    std::uint8_t m_newCreation = 1;
    std::int16_t m_adjustX = 0, m_adjustY = 0;

    void ShowSizeInfo();
    void OnOK();

private:
    CTarqoDoc& m_doc;
    CRmData& m_current;
    QComboBox* m_list = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLabel* m_info = nullptr;
};

class CDlgSubstituteBackImage : public QDialog {
    Q_OBJECT
public:
    CDlgSubstituteBackImage(CTarqoDoc& doc, CRmData& current, QWidget* parent);

    // The chosen measurement after OK; none after "Undo".
    CRmData* m_chosen = nullptr;

    void OnOK();
    void OnUndo();
    QPushButton* UndoButton() const { return m_undo; }

private:
    CRmData& m_current;
    QComboBox* m_list = nullptr;
    QPushButton* m_undo = nullptr;
};

namespace derive {

// `changed` redraws a measurement whose picture changed (the view's
// InvalidateData, RenderDirtyRects and repaint).
void OnRefImageSubstitute(CTarqoDoc& doc, QWidget* parent);
void OnBackImageSubstitute(CTarqoDoc& doc, QWidget* parent,
                           const std::function<void(CRmData*)>& changed);

}  // namespace derive
