// The control window of the activation map ("Show Activation Map"): its
// settings, "Re-Calc.", the map window, the stripe graph, the pixel-count
// graph and the activation CSV, picture and ".set2" files.
#pragma once

#include "analysis/activation/ActivationMap.h"
#include "analysis/activation/ActivationStripe.h"
#include "view/gui/CModelessWindow.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDlgActivationMapMap;
class CDlgActivationGraph;
class CDlgActivationPixNum;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

class CDlgActivationMap : public CModelessWindow {
    Q_OBJECT
public:
    // What a file dialog is asked for.
    struct FileAsk {
        bool save = true;
        std::string defaultName;
        std::string defaultExtension;  // "csv", "bmp", "set2"
        std::string filter;
    };
    // Returns the chosen path, or empty when cancelled.
    using AskPath = std::function<std::string(QWidget* parent, const FileAsk& ask)>;

    CDlgActivationMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgActivationMap() override;

    // Hooks: the file dialogs (a Qt file dialog by default), the status bar
    // text (the document's by default), and the export-folder rule (1: the
    // display name, 0: the path).
    void SetAskPath(AskPath ask) { m_askPath = std::move(ask); }
    void SetStatusText(std::function<void(const std::string&)> f) { m_statusText = std::move(f); }
    void SetExportToCurrentFolder(std::function<bool()> f) { m_exportToCurrent = std::move(f); }

    // "Re-Calc." and its parts.
    void Reload();
    void OnRecalc();
    void ShowStripe(int s);
    bool ComputeHelpLineNow();
    void ShowPixelCountGraph();
    void EnableStripeControls();
    // After "Help line Disp" and the spin: the spin only with the help line
    // on (it moves the line), the angle only with it off (it sets the next).
    void EnableHelpLineControls();

    // Files (the path asked for unless given).
    void OnCsvExport();
    void OnBmpExport();
    void OnSetupSave();
    void OnSetupLoad();
    void OnLoadColorCsv();

    // For the map window and the tests.
    const ActivationResult& Result() const { return m_result; }
    bool HasResult() const { return m_hasResult; }
    ActivationSettings& Settings() { return m_settings; }
    const ActivationStripe& Stripe(int s) const { return m_stripes[std::size_t(s - 1)]; }
    QPoint StripeStart(int s) const { return m_stripeStart[std::size_t(s - 1)]; }
    QPoint StripeEnd(int s) const { return m_stripeEnd[std::size_t(s - 1)]; }
    bool StripeInfoOn() const { return m_stripeInfo; }
    bool Stripe2On() const { return m_stripe2; }
    bool HelpLineOn() const { return m_helpOn; }
    int HelpIndex() const { return m_helpIndex; }
    const HelpLine& GetHelpLine() const { return m_helpLine; }
    // The stripe end-point fields (s 1 or 2; end 0 start, 1 end), as typed.
    void SetStripeField(int s, int end, QPoint roi);
    CDlgActivationMapMap* MapWindow() const { return m_map.get(); }
    CDlgActivationGraph* GraphWindow() const { return m_graph.get(); }
    CDlgActivationPixNum* PixNumWindow() const { return m_pixNum.get(); }
    // The controls, by the ids of the control window.
    QWidget* Control(int id) const;

    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;

    // Shared with the companion windows: the file dialog, the status text,
    // and the default name of an exported file by the export-folder rule.
    std::string Ask(const FileAsk& ask);
    void Status(const std::string& text);
    std::string ExportName(const std::string& suffix) const;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    void BuildControls();
    void ShowSettings();
    void FreeBuffers();
    void ReadStripeEdits(int s);
    void SetLinesInMap();
    std::string DefaultPathName(const std::string& suffix) const;

    ActivationSettings m_settings;
    std::string m_colorTablePath;
    ActivationResult m_result;
    bool m_hasResult = false;
    view::DataId m_prevData = view::kNoData;
    bool m_polygonLoaded = false;

    std::array<QPoint, 2> m_stripeStart{}, m_stripeEnd{};
    std::array<ActivationStripe, 2> m_stripes{};
    bool m_stripeInfo = false, m_stripe2 = false, m_helpOn = false;
    int m_helpIndex = 0;
    HelpLine m_helpLine;
    bool m_pixNumOn = false;
    bool m_filling = false;
    int m_spinLast = 0;

    std::unique_ptr<CDlgActivationMapMap> m_map;
    std::unique_ptr<CDlgActivationGraph> m_graph;
    std::unique_ptr<CDlgActivationPixNum> m_pixNum;

    AskPath m_askPath;
    std::function<void(const std::string&)> m_statusText;
    std::function<bool()> m_exportToCurrent;

    QComboBox* m_filterCombo = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QLineEdit* m_intervalEdit = nullptr;
    QLabel* m_samplingText = nullptr;
    QLabel* m_startText = nullptr;
    QLabel* m_lastText = nullptr;
    QCheckBox* m_inverseCheck = nullptr;
    QSlider* m_thresholdSlider = nullptr;
    QLabel* m_thresholdText = nullptr;
    std::array<QRadioButton*, 3> m_modeRadio{};
    std::array<QRadioButton*, 2> m_colorRadio{};
    std::array<QRadioButton*, 3> m_areaRadio{};
    std::array<QRadioButton*, 2> m_barRadio{};
    QCheckBox* m_backCheck = nullptr;
    QCheckBox* m_barCheck = nullptr;
    QCheckBox* m_contourCheck = nullptr;
    QCheckBox* m_stripeCheck = nullptr;
    QCheckBox* m_stripe2Check = nullptr;
    std::array<QLineEdit*, 8> m_stripeEdits{};  // 1438, 1439, 1005, 1006, 1440, 1441, 1007, 1008
    std::array<QPushButton*, 2> m_setButtons{};
    QPushButton* m_helpButton = nullptr;
    QLineEdit* m_angleEdit = nullptr;
    QSpinBox* m_helpSpin = nullptr;
    QCheckBox* m_pixNumCheck = nullptr;
};
