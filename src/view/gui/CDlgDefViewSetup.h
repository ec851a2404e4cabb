// "Default view setup": the default view that newly opened measurements get
// (analog waves, point waves, default frames and per-camera gains). A
// modeless window that the canvas view builds once and opens on demand; it
// reports back with WM_DEFAULT_VIEW_SETUP_DONE (w 1 after OK, the view then
// copies m_setup into the application; w 0 when closed) through `done`.
#pragma once

#include "app/CTarqoApp.h"

#include <QDialog>

#include <array>

#include <functional>

class CRmData;
class QCheckBox;
class QLineEdit;

struct DefViewSetupLinks {
    std::function<void(int wParam)> done;   // WM_DEFAULT_VIEW_SETUP_DONE to the view
    std::function<CRmData*()> currentData;  // the view's current measurement
    std::function<void()> help;             // the program's help command
};

class CDlgDefViewSetup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDefViewSetup(QWidget* parent = nullptr, DefViewSetupLinks links = {});

    DefaultViewSetup m_setup;

    void SetLinks(DefViewSetupLinks links) { m_links = std::move(links); }
    // Opens the window with m_setup in its controls; false when it is open.
    bool Create();
    bool IsOpen() const { return m_open; }
    void DestroyWindow();

    // The controls from m_setup.
    void OnInitDialog();
    // Check box 1701: the camera gain controls follow it.
    void EnableGainControls();
    // "Copy from selected data" for camera 0 (A) or 1 (B).
    void CopyFromSelectedData(int camera);
    void OnOK();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DefViewSetupLinks m_links;
    bool m_open = false;
    bool m_closing = false;
    std::array<QCheckBox*, 7> m_checks{};
    QLineEdit* m_monA = nullptr;
    QLineEdit* m_imgA = nullptr;
    QLineEdit* m_waveA = nullptr;
    QLineEdit* m_monB = nullptr;
    QLineEdit* m_imgB = nullptr;
    QLineEdit* m_waveB = nullptr;
};
