// The modeless window of the step derivations ("Together by step num",
// "Extraction by step num", "Max/Min by step num"), one object per mode. It
// chooses the target measurement and the frames, and asks the canvas with
// WM_EXTRACTION_CREATE to derive (derive::OnExtractionCreate does the work).
#pragma once

#include "view/gui/CModelessWindow.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CDlgExtraction : public CModelessWindow {
    Q_OBJECT
public:
    CDlgExtraction(CTarqoDoc& doc, QWidget* parent, std::int32_t mode);

    std::int32_t m_mode = 0;
    std::int32_t m_startFrame = 0;
    std::int32_t m_endFrame = 100;
    std::int32_t m_step = 2;
    std::int32_t m_averageKept = 0;
    std::int32_t m_maximum = 1;
    std::int32_t m_useStart = 0;
    std::int32_t m_useEnd = 0;

    // The target is the window's measurement (GetData). Selects it in the
    // list, or refills the list when it is not there.
    void FillTargetDataList();
    // "New Data Create".
    void OnNewDataCreate();

protected:
    void OnInitDialog() override;

private:
    void RefillTargets();
    void OnTargetChosen(int index);
    void ReadSettings();
    void WriteSettings();

    QCheckBox* m_useStartBox = nullptr;
    QLineEdit* m_startEdit = nullptr;
    QCheckBox* m_useEndBox = nullptr;
    QLineEdit* m_endEdit = nullptr;
    QComboBox* m_stepCombo = nullptr;
    QCheckBox* m_averageBox = nullptr;
    QWidget* m_averageNote = nullptr;
    QRadioButton* m_max = nullptr;
    QRadioButton* m_min = nullptr;
    QComboBox* m_targets = nullptr;
    bool m_filling = false;
};

namespace derive {
// The canvas side of WM_EXTRACTION_CREATE: the window's target is the
// source; the request is checked, the measurement derived and handed to the
// canvas, and the source made current again. Nothing when the window is not
// open.
void OnExtractionCreate(CTarqoDoc& doc, CDlgExtraction& window);
}  // namespace derive
