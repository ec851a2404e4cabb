// "Cardiac Stimulation Setup Dialog": the cardiac stimulator's settings with
// their use flag, the S1 train time, the acquisition delay and the DAQ check
// shown while editing, ".cad" files and "Update" to the camera.
#pragma once

#include "acquisition/AcqRecords.h"

#include <QDialog>

#include <functional>
#include <string>

class AcqOperationLog;
class Hx02Camera;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class CDlgCardiac : public QDialog {
    Q_OBJECT
public:
    CDlgCardiac(Hx02Camera& camera, QWidget* parent = nullptr);

    // Set before Fill: the record, use flag, shutter delay (ms), sampling and
    // total acquisition time (0.01 ms); the page's log (may be null).
    CardiacSetup setup;
    int use = 0;
    int shutterDelay = 0, sampling = 0;
    long total = 0;
    AcqOperationLog* log = nullptr;

    // Shows the record (the dialog's opening).
    void Fill();
    // Controls to record: 1, or 0 when a number fails its check (record kept).
    int ReadSetup();
    void UpdateDaqDelay();
    void ShowS1Total();
    void UpdatePulseChain();
    // Continuous mode enables "Pause" and, with S2 on, the decrement controls.
    void UpdateModeControls();
    void OnUpdate();
    void OnSaveToFile();
    void OnLoadFromFile();
    void accept() override;

    QCheckBox* useBox = nullptr;                        // 1308
    QLineEdit *pulseWidth = nullptr, *s[4] = {}, *pause = nullptr, *numS1 = nullptr, *offset = nullptr;
    QCheckBox* on[3] = {};                              // S2, S3, S4
    QCheckBox* contMode = nullptr;                      // 1053
    QRadioButton *internal = nullptr, *external = nullptr;
    QComboBox* select = nullptr;                        // 1329
    QLineEdit *s1Total = nullptr, *totalTime = nullptr, *daqDelay = nullptr, *resultText = nullptr;
    // The hidden automatic decrement: its box (1051), step (1325) and repeat (1327).
    QCheckBox* autoDec = nullptr;
    QLineEdit *decStep = nullptr, *repeat = nullptr;
    QPushButton *saveButton = nullptr, *loadButton = nullptr, *updateButton = nullptr;

    // The up-down buttons beside the edits: up raises the value, down lowers it.
    enum SpinIndex {
        SpinPulseWidth,
        SpinS1,
        SpinS2,
        SpinS3,
        SpinS4,
        SpinPause,
        SpinNumS1,
        SpinDecStep,
        SpinRepeat,
        SpinOffset,
        SpinCount
    };
    struct Spin {
        QWidget* box = nullptr;
        QToolButton *up = nullptr, *down = nullptr;
        QLineEdit* edit = nullptr;
        double step = 1, low = 0, high = 0;  // high < low: no upper limit
        const char* format = "%.1f";         // null: a whole number
        bool lowLimited = true;
    };
    Spin spins[SpinCount];

private:
    void StepSpin(Spin& spin, int direction);
    void ShowSetup();
    void EnableControls(bool flag);
    Hx02Camera& m_camera;
    bool m_ready = false;
};
