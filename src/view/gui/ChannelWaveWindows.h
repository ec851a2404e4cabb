// The channel-wave commands of the canvas ("External Analog Wave Display",
// "ADC Input Wave Display( for Sarnex)"), their choice dialogs, and the
// modeless analog detail window of the Control page.
#pragma once

#include "platform/gui/ControlTemplate.h"

#include <QDialog>

#include <functional>

class CRmData;
class CTarqoView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollBar;

// "External Wave Display": one channel, or -1 for "all disp".
class CDlgAnalogWave : public QDialog {
    Q_OBJECT
public:
    CDlgAnalogWave(int channelCount, QWidget* parent = nullptr);
    int Channel() const;
    QListWidget* list = nullptr;
    QCheckBox* allBox = nullptr;
};

// "ADC Wave Display": the eight inputs of the expansion unit.
class CDlgADC_Wave : public QDialog {
    Q_OBJECT
public:
    explicit CDlgADC_Wave(QWidget* parent = nullptr);
    void Flags(bool out[8]) const;
    QCheckBox* inputs[8] = {};
};

// "Analog Wave Detail Set": unit, input range, pre-amplifier gain, gain and
// offset of the current measurement's analog waves. Each change is written
// at once and announced (changed); "Apply All" and closing are announced too.
class CDlgAnaDetail : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAnaDetail(QWidget* parent = nullptr);
    void SetData(CRmData* data) { m_data = data; }
    CRmData* Data() const { return m_data; }
    void ShowAnalogSettings();
    // An opening: the controls as built (the window is made at each
    // opening), before ShowAnalogSettings.
    void StartFromTemplate() { m_template.Open(*this); }
    void OnGainScroll(int code, int thumb);
    void OnOffsetScroll(int code, int thumb);
    void OnSetPreamp();

    std::function<void()> changed, applyAll, closed;

    QComboBox *unitList = nullptr, *rangeList = nullptr;
    QLineEdit* preampEdit = nullptr;
    QScrollBar *gainBar = nullptr, *offsetBar = nullptr;
    QLabel *gainLabel = nullptr, *offsetLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CRmData* m_data = nullptr;
    dialogs::ControlTemplate m_template;
    int m_gainPos = 0, m_offsetPos = 0;
    bool m_loading = false;
};

// Binds "External Analog Wave Display" and "ADC Input Wave Display( for
// Sarnex)" in the view's command registry. `runDialog` shows a choice
// dialog modally (tests answer it; empty: exec).
void RegisterChannelWaveCommands(CTarqoView& view,
                                 std::function<int(QDialog&)> runDialog = {});
