// "Show Data Merge": lays a second measurement (data 2) over a base
// measurement on the canvas and aligns it live (x and y shift, rotation,
// zoom x and y, gain). From it the user makes a new measurement (Add,
// Division, "Output second data with fitting") or changes the base in place.
//
// The window belongs to its base measurement (CRmData::OpenMergeWindow makes
// it, CRmData::CloseMerge deletes it). It reports to the canvas only by
// posting WM_MERGE_PARAMS_CHANGED and WM_MERGE_EXIT with the base's id; the
// merge ends when the base or data 2 goes.
#pragma once

#include "data/RmRecords.h"
#include "view/DataRegistry.h"
#include "view/gui/CModelessWindow.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QWidget;

class CDlgMerge : public CModelessWindow {
    Q_OBJECT
public:
    CDlgMerge(CTarqoDoc& doc, QWidget* parent);
    ~CDlgMerge() override;

    // Hands the window its base and a copy of the merge settings, then opens it.
    void Open(CRmData& base, const RmMergeParams& params, std::uint8_t backgroundOnly);

    CRmData* Data2() const { return m_data2.Get(); }
    const RmMergeParams& Params() const { return m_params; }
    std::uint8_t BackgroundOnly() const { return m_backgroundOnly; }

    std::uint8_t m_newCreation = 1;
    std::uint8_t m_alignMaximum = 0;
    std::int32_t m_xHalf = 0, m_yHalf = 0;
    std::int32_t m_xPos = 0, m_yPos = 0;

    // 0 (reading nothing) without a chosen item, else 1 with the copy
    // updated from the edits.
    std::int32_t ReadControls();
    void OnDataChange();
    void OnSpin(std::int32_t id, bool raise);
    void OnScroll(bool horizontal, std::int32_t position);
    // Add (division false) or Division.
    void ApplyOperation(bool division);
    void OnFitting();
    void OnOK();

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDataRemoved(CRmData* data) override;

private:
    void PostChange();
    void PostExit();
    void Post(std::uint32_t message);
    void SetEdit(QLineEdit* edit, double value);

    view::DataRef m_data2;
    RmMergeParams m_params;
    std::uint8_t m_backgroundOnly = 0;
    bool m_exitPosted = false;
    view::DataRegistry::Subscription m_data2Removal;

    QComboBox* m_list = nullptr;
    QCheckBox* m_backOnly = nullptr;
    QCheckBox* m_align = nullptr;
    QScrollBar* m_xBar = nullptr;
    QScrollBar* m_yBar = nullptr;
    QLineEdit* m_gain = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLineEdit* m_rotation = nullptr;
    QLineEdit* m_zoomX = nullptr;
    QLineEdit* m_zoomY = nullptr;
    QRadioButton* m_overwrite = nullptr;
    QRadioButton* m_create = nullptr;
};

namespace derive {

// Installs how a measurement reaches its merge window (MergeWindowLinks).
void InstallMergeWindowLinks(CTarqoDoc& doc);
// The canvas side of the merge: the handlers of WM_MERGE_PARAMS_CHANGED and
// WM_MERGE_EXIT on the document (`redraw` marks a measurement's area for
// repainting; null pointers are skipped), and "Display Window for Merge".
void InstallMergeHandlers(CTarqoDoc& doc, std::function<void(CRmData*)> redraw);
void OnShowMergeWindow(CTarqoDoc& doc, QWidget* view);

}  // namespace derive
