// "Default view setup": the default view that newly opened measurements get
// (analog waves, point waves, default frames and per-camera gains). A
// modeless window (on the window base, without a measurement of its own)
// that the canvas view builds once and opens on demand; it reports to its
// owner with WM_DEFAULT_VIEW_SETUP_DONE: w 1 after OK (the view then copies
// m_setup into the application), w 0 when it is closed (close box, Cancel,
// Escape). The owner destroys the window on either answer.
#pragma once

#include "app/CTarqoApp.h"
#include "view/gui/CModelessWindow.h"

#include <array>
#include <functional>

class CRmData;
class QCheckBox;
class QLineEdit;

struct DefViewSetupLinks {
    std::function<CRmData*()> currentData;  // the view's current measurement
    std::function<void()> help;             // the program's help command
};

class CDlgDefViewSetup : public CModelessWindow {
    Q_OBJECT
public:
    CDlgDefViewSetup(CTarqoDoc& doc, QWidget* parent = nullptr, DefViewSetupLinks links = {});

    DefaultViewSetup m_setup;

    void SetLinks(DefViewSetupLinks links) { m_links = std::move(links); }

    // The controls from m_setup.
    void OnInitDialog() override;
    // Check box 1701: the camera gain controls follow it.
    void EnableGainControls();
    // "Copy from selected data" for camera 0 (A) or 1 (B).
    void CopyFromSelectedData(int camera);
    void OnOK();

private:
    DefViewSetupLinks m_links;
    std::array<QCheckBox*, 7> m_checks{};
    QLineEdit* m_monA = nullptr;
    QLineEdit* m_imgA = nullptr;
    QLineEdit* m_waveA = nullptr;
    QLineEdit* m_monB = nullptr;
    QLineEdit* m_imgB = nullptr;
    QLineEdit* m_waveB = nullptr;
};
