// The "Acquisition" page of the side panel: the controls of an HX02
// recording bound to AcqPageModel, the user's settings files, the operation
// log, Save Setup and Load Setup, and the button that opens the acquisition
// window. A self-contained widget: the side panel's sheet adds it as its
// fourth page, only while the camera is online (CreateAcquisitionPage).
#pragma once

#include "acquisition/AcqPageModel.h"
#include "acquisition/AcqSequence.h"
#include "acquisition/AcqSettingsFiles.h"

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDlgCardiac;
class CDlgHX02Option;
class Hx02Camera;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CAcquisView : public QWidget {
    Q_OBJECT
public:
    // user: the current user; today: "%y%m%d".
    CAcquisView(QWidget* parent, const std::string& user, const std::string& today, int memoryMb);
    ~CAcquisView() override;

    AcqPageModel& Model() { return m_model; }
    AcqOperationLog& Log() { return m_log; }

    // The records for the acquisition window and the sequencer.
    int GetAqsSetup(AqsSetup& out);
    int GetAqsPulseInfo(AqsPulseInfo& out);
    AcqDataName GetDataName();
    void SetNextNumber(int n);
    void SetCameraChannel(int channel);
    void SetX2Gain(int state);
    void LogAcquisitionStart(int saving) { m_log.LogAcquisitionStart(saving); }
    void ChangeUser(const std::string& oldUser, const std::string& newUser);

    void OnSaveSetup();
    void OnLoadSetup();
    void OnLogButton();
    // Creates the acquisition window, or restores it when minimised (the
    // sequencer's Start uses it too).
    void OpenAcquisitionWindow();
    // "Open Acquisition Window": as OpenAcquisitionWindow, and a window open
    // already comes to the front and becomes the active window.
    void OnOpenAcquisitionWindow();
    void OpenAutoExecWindow();
    // The Cardiac button: the dialog on a copy of the page's cardiac settings;
    // OK takes them back and programs the camera's cardiac stimulator.
    void OnCardiac(Hx02Camera& camera, const std::function<bool(CDlgCardiac&)>& run = {});
    // The Option button: the modal digital I/O option dialog over the camera.
    void OnOption(Hx02Camera& camera);
    // Runs the option dialog (tests answer it); default: exec.
    std::function<void(CDlgHX02Option&)> runOption;
    // Tests a sequence on the page's controls (the page keeps the values).
    bool TestSequenceOnPage(const std::vector<std::string>& lines, bool noDisplay, SequenceTest& out);
    // File dialogs (tests answer them): a path, or "" for Cancel. The log's
    // dialog proposes the name LogName() gives while it runs.
    std::function<std::string()> askSavePath, askLoadPath, askLogPath;
    const std::string& LogName() const { return m_logName; }
    // The SE question (Yes: true).
    std::function<bool(const std::string&)> askSeQuestion;

    // Controls (tests read them).
    QComboBox *typeList = nullptr, *sizeList = nullptr, *channelList = nullptr, *mirrorA = nullptr,
              *mirrorB = nullptr, *frameList = nullptr, *triggerList = nullptr, *pageModeList = nullptr,
              *sampleList = nullptr, *unitList = nullptr;
    QLineEdit *samplingEdit = nullptr, *pagesEdit = nullptr, *averageEdit = nullptr,
              *intervalEdit = nullptr, *seDelayEdit = nullptr, *seIntervalEdit = nullptr,
              *shutterEdit = nullptr, *headerEdit = nullptr, *nextNoEdit = nullptr;
    QLineEdit *chEdits[2][4] = {};  // delay, width, number, interval
    QLineEdit *dsEdits[3] = {};
    QCheckBox *hbinBox = nullptr, *x2GainBox = nullptr, *eachBox = nullptr, *seBox = nullptr,
              *useBox[2] = {}, *delayFrameBox = nullptr, *average8Box = nullptr;
    QLabel* activePixels = nullptr;
    QPlainTextEdit* duration = nullptr;
    QPushButton *logButton = nullptr, *optionButton = nullptr;

protected:
    // Edits that lose focus write their log entries. Return and keypad Enter
    // work as in a dialog: on a push button with the focus they press that
    // button; on an edit, a list or a box of the page they press the page's
    // default button, "Open Acquisition Window" (nothing while it is
    // disabled). Escape does nothing on the page.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shown, the page restores an open acquisition window; hidden (another
    // tab chosen), it minimises the window.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Return or keypad Enter, without Shift, Ctrl or Alt, on `watched`:
    // presses the button it goes to (see eventFilter); false for other keys.
    bool OnEnterKey(QObject* watched, const QKeyEvent& key);
    void ShowDuration();
    void LogSeMode();
    void ShowModel();
    void ReadControls();
    // The channel fields enabled by their use boxes and the cardiac mode.
    void EnableChannelFields();
    std::string m_user, m_today;
    AcqPageModel m_model;
    AcqOperationLog m_log;
    // The log name formatted when "Log Start" was pressed: proposed in the
    // dialog and written as the log's first entry.
    std::string m_logName;
    bool m_filling = false;
    std::vector<std::pair<QObject*, AcqLogEdit>> m_focusLogged;
    QPushButton* m_openButton = nullptr;
};

// The page when the camera is online (null otherwise).
CAcquisView* CreateAcquisitionPage(QWidget* parent);
