// "Display Stim wave of HX02": shows the stimulus lines of an HX02 header
// and lets the user pick the channels whose pulse trains are shown as waves.
// Only channels with a valid line in the header can be chosen.
#pragma once

#include "data/RmRecords.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;

class CDlgStimWave02 : public QDialog {
    Q_OBJECT
public:
    explicit CDlgStimWave02(QWidget* parent = nullptr);

    // The header text lines; the caller sets them before the dialog runs and
    // keeps them alive while it runs.
    void SetHeaderLines(const std::vector<std::string>* lines) { m_lines = lines; }
    // Parses the lines into the record and the texts (done when the dialog
    // opens; callable directly).
    void OnInitDialog();

    const AqsPulseInfo& GetPulseInfo() const { return m_pulseInfo; }
    int IsCh1Checked() const { return m_ch1Checked; }
    int IsCh2Checked() const { return m_ch2Checked; }

    QCheckBox* Ch1() const { return m_ch1; }
    QCheckBox* Ch2() const { return m_ch2; }
    QLabel* Ch1Text() const { return m_ch1Text; }
    QLabel* Ch2Text() const { return m_ch2Text; }
    QLabel* DelayedText() const { return m_delayedText; }
    QLabel* DelayFramesText() const { return m_delayFramesText; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const std::vector<std::string>* m_lines = nullptr;
    AqsPulseInfo m_pulseInfo;
    int m_ch1Checked = 0;
    int m_ch2Checked = 0;
    bool m_initialised = false;
    QCheckBox* m_ch1 = nullptr;          // 1047
    QCheckBox* m_ch2 = nullptr;          // 1048
    QLabel* m_ch1Text = nullptr;         // 1712
    QLabel* m_ch2Text = nullptr;         // 1713
    QLabel* m_delayedText = nullptr;     // 1714
    QLabel* m_delayFramesText = nullptr;  // 1715
};
