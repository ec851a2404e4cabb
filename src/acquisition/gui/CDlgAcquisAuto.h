// "Auto Exec by sequencer": a sequence of acquisition commands written or
// loaded here, tested against the Acquisition page, saved as ".sqn" and
// started on the acquisition window; a monitored folder can start, abort or
// load and start the sequence.
#pragma once

#include "view/gui/CModelessWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class CAcquisView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class CDlgAcquisAuto : public CModelessWindow {
    Q_OBJECT
public:
    CDlgAcquisAuto(CTarqoDoc& doc, QWidget* parent);
    ~CDlgAcquisAuto() override;

    // The page the sequence tests and changes (set before Create).
    CAcquisView* page = nullptr;

    void LoadSequenceFile(const std::string& path);
    void OnLoad();
    void OnSave();
    void OnTest();
    void OnStart();
    void OnMonitorFolder(bool on);
    // One look at the monitored folder (the timer's tick).
    void CheckFolder();
    void ShowSequenceEnd();
    std::function<std::string()> askLoadPath, askSavePath;

    QPlainTextEdit* textBox = nullptr;  // 1216
    QLineEdit* fileBox = nullptr;       // 1212
    QLabel* status = nullptr;           // 1340
    QPushButton* startButton = nullptr; // 1214
    QCheckBox* noDisplayBox = nullptr;  // 1435
    QCheckBox* monitorBox = nullptr;    // 1665
    QLabel* folderText = nullptr;       // 1666
    bool noDisplay = false;

protected:
    void OnInitDialog() override;
    void OnClose() override;

private:
    QTimer* m_timer = nullptr;
    std::int64_t m_lastSeen = 0;
    int m_loadFilter = 0;  // the Load filter entry chosen last
};

// The process's sequencer window (null until registered).
CDlgAcquisAuto* TheSequencerWindow();
