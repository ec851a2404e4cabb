// The Calculation page: the front end of in-place processing.
//
// Every step button applies one step to the document's current measurement
// through the step registry (processing::RunStep), records it, shows the
// history and refreshes; the page also offers Undo, All Clear, history files
// (.hst) and the three "Apply All" replays, and the choice of the second and
// the reference measurement (the partner mark).
//
// The page is a self-contained widget on the document (CTarqoDoc); what it
// must ask of the canvas view and the other panels goes through Links, set by
// its host. Buttons whose steps come from other folders run their registered
// step when it exists (spatial, median and cubic filter) or call the handler
// installed for their id (SetButtonHandler); without one they do nothing.
//
// GUI thread only.
#pragma once

#include "data/RmRecords.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDlgCalcUserFunc;
class CDlgLPF;
class CRmData;
class CTarqoDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QCheckBox;
class QRadioButton;
class QPushButton;
namespace platform {
class Profile;
}

class CCalcView : public QWidget {
    Q_OBJECT
public:
    struct Links {
        // After a step on C: C current, Control page, RefreshCurrentData,
        // PassCurrentDataToMapWindows.
        std::function<void(CRmData* data)> afterStep;
        // "Apply All": the processed measurement became current.
        std::function<void(CRmData* data)> refreshCurrentData;
        std::function<void()> refreshCanvas;
        // The memory list copies its check boxes into m_selected.
        std::function<void()> storeCheckStates;
        // The partner mark moved from `before` to `after` (either may be null).
        std::function<void(CRmData* before, CRmData* after)> markChanged;
        // File dialogs of "Hist Save" and "Hist Load" (empty result: cancelled).
        std::function<std::string(const std::string& defaultName)> askSavePath;
        std::function<std::string()> askOpenPath;
        // Runs the filter window modally; QDialog::Accepted on OK.
        std::function<int(CDlgLPF& dialog)> runLpfDialog;
        std::function<int(CDlgCalcUserFunc& dialog)> runUserFuncDialog;
        // Takes a new measurement onto the canvas and makes it current (the
        // view's AddData); without it a new measurement is not kept.
        std::function<void(std::unique_ptr<CRmData> data)> addData;
    };

    // profile: section "Tarqo", key "CalcHistName" (null: not kept).
    CCalcView(CTarqoDoc& doc, platform::Profile* profile, QWidget* parent = nullptr);
    ~CCalcView() override;

    void SetLinks(Links links);
    // The handler of a button whose step another folder brings.
    void SetButtonHandler(int id, std::function<void()> handler);
    // A button whose window (from another folder) makes a new measurement
    // from the current one: `make` runs it; what it returns goes onto the
    // canvas with its history shown. Nothing without a current measurement.
    using NewDataMaker = std::function<std::unique_ptr<CRmData>(CRmData& current)>;
    void SetNewDataButton(int id, NewDataMaker make);

    void ShowHistory(CRmData* data);
    void RefreshDataLists();
    void RefreshForSelection();
    // The view switched Data Erase Mode on or off.
    void OnEraseModeChanged(bool eraseModeOn);
    void EnableControls(bool enable);

    // The steps and commands (the buttons' handlers).
    void OnDfOverFmax();
    void OnDfOverFsp();
    void OnDeriv();
    void OnHpfLpf();
    void OnInverse();
    void OnRefMin();
    void OnRefMax();
    void OnUndo();
    void OnAllClear();
    void OnHistSave();
    void OnHistLoad();
    void OnApplyAllCalculation();
    void OnApplyAllReference();
    void OnApplyAllHistoryFile();
    // Filters, two-data, reference and new-measurement steps
    // (CCalcViewSteps.cpp).
    void OnUserFunction();
    void OnAddSub();
    void OnDivision();
    void OnDivision2();
    void OnDivisionPercent();
    void OnRefAverage();
    void OnRefSelectedFrame();
    void OnLogScale();
    void OnMbr();
    void OnMoveAve();
    void OnMbrAve();
    // The first measurement of the list whose display name is `name`.
    CRmData* FindDataByName(const std::string& name) const;

    const std::vector<RmHistoryEntry>& LoadedHistory() const { return m_loadedHistory; }
    std::int32_t m_resultMode = 1;
    float m_lowPassRatio = 0.5f;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A whole-number edit read as the page's dialog reads it: blanks around
    // decimal digits, no sign; up to 4294967295, whose 32 bits are kept (so a
    // number above 2147483647 reads negative). None when it is no number.
    static std::optional<std::int32_t> UnsignedNumber(const QLineEdit* edit);
    void Build();
    void OnInitDialog();
    CRmData* Current() const;
    // Runs one step on the current measurement as the page does.
    void RunPageStep(std::int32_t type, float p1, float p2 = 0);
    void RefreshAfterStep(CRmData* data);
    void KernelStep(std::int32_t type, QComboBox* kernel);
    void RangeStep(std::int32_t type, const char* message);
    void ApplyAll(int group);
    void OnPartnerChosen(QComboBox* combo, bool reference);
    void RemoveMark();
    void LoadHistoryFile(const std::string& path);
    QPushButton* Button(int id) const;
    void TwoDataStep(int kind);
    // The new-create buttons work only when their creator is installed.
    void UpdateTwoDataButtons();
    void NewDataButton(const char* suffix, const std::function<void(CRmData&)>& prepare,
                       const std::function<std::int32_t(CRmData&, const CRmData&)>& create);
    // The new measurement's name, path and mapping name from its base name.
    std::unique_ptr<CRmData> NewData(const CRmData& c, const std::string& base, const std::string& extension);
    void RefreshNewData(std::unique_ptr<CRmData> made, bool showHistory);

    CTarqoDoc& m_doc;
    platform::Profile* m_profile;
    Links m_links;
    std::vector<RmHistoryEntry> m_loadedHistory;
    std::map<int, QPushButton*> m_buttons;
    std::map<int, std::function<void()>> m_handlers;
    int m_derivChoice = 0;

    QLabel* m_name = nullptr;
    QListWidget* m_history = nullptr;
    QLineEdit* m_dfPercent = nullptr;
    QLineEdit* m_dfspPercent = nullptr;
    QLineEdit* m_fsp = nullptr;
    QComboBox* m_spatial = nullptr;
    QComboBox* m_median = nullptr;
    QComboBox* m_cubic = nullptr;
    QComboBox* m_deriv = nullptr;
    QLineEdit* m_lpfRatio = nullptr;
    QLineEdit* m_logScale = nullptr;
    QLineEdit* m_addConst = nullptr;
    QLineEdit* m_divConst = nullptr;
    QLineEdit* m_divPercent = nullptr;
    QComboBox* m_data2 = nullptr;
    QRadioButton* m_overwrite = nullptr;
    QRadioButton* m_newCreate = nullptr;
    QLabel* m_refStart = nullptr;
    QLineEdit* m_refCount = nullptr;
    QLineEdit* m_selStart = nullptr;
    QLineEdit* m_selCount = nullptr;
    QCheckBox* m_refFile = nullptr;
    QLabel* m_refLabel = nullptr;
    QComboBox* m_refData = nullptr;
    QLineEdit* m_rangeStart = nullptr;
    QLineEdit* m_rangeEnd = nullptr;
    QComboBox* m_dim = nullptr;
    QLabel* m_histFile = nullptr;
};
