// "Dual Calculation proc": the adjustment of camera B to camera A (shifts,
// rotation, zooms, gain), the kind of combination and the fitting switch of a
// dual-camera recording, with its 56-byte adjustment files. Every readable
// change is reported to the acquisition window (posted, in order).
#pragma once

#include "acquisition/AcqEngine.h"
#include "view/gui/CModelessWindow.h"

#include <functional>
#include <string>

class QLineEdit;
class QScrollBar;
class QRadioButton;
class QCheckBox;
class QPushButton;
class QToolButton;
class QFrame;

class CDlgDualProc : public CModelessWindow {
    Q_OBJECT
public:
    CDlgDualProc(CTarqoDoc& doc, QWidget* parent);

    // The acquisition window's copy of its block and image size; set before Create.
    DualParams params;
    int imageWidth = 96, imageHeight = 64;
    int mode = 0;     // 0 NONE, 1 Sub, 2 Division
    int fitting = 1;  // "Second data with fitting"
    // Posted after every change that leaves all six edits readable.
    std::function<void(const DualParams&)> onChanged;
    // The file dialogs (tests answer them): a path, or "" for Cancel.
    std::function<std::string()> askSavePath, askLoadPath;

    // The gain edit becomes "%.3f" of gain2 / gain1 and the gain that ratio.
    void SetGainRatio(int gain1, int gain2);
    // Reads the six edits in order (gain, x shift, y shift, rotation, zoom X,
    // zoom Y); 0 at the first empty one (those read keep their values).
    int ReadAdjustValues();
    void OnSaveAdjust();
    void OnLoadAdjust();
    // The up-down arrows: up adds the step, down subtracts it.
    void StepRotation(bool up);
    void StepZoomX(bool up);
    void StepZoomY(bool up);

    QLineEdit* gainEdit = nullptr;      // 1168
    QLineEdit* rotationEdit = nullptr;  // 1006
    QLineEdit* zoomXEdit = nullptr;     // 1007
    QLineEdit* zoomYEdit = nullptr;     // 1008
    QLineEdit* xEdit = nullptr;         // 1169
    QLineEdit* yEdit = nullptr;         // 1005
    QScrollBar* hBar = nullptr;         // 1229
    QScrollBar* vBar = nullptr;         // 1231
    QRadioButton* subRadio = nullptr;   // 1268
    QRadioButton* divRadio = nullptr;   // 1269
    QRadioButton* noneRadio = nullptr;  // 1394
    QCheckBox* fittingBox = nullptr;    // 1253
    QFrame* picture = nullptr;          // 1230

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues();
    void ReportChange();
    void EditChanged(QLineEdit* edit);
    // After a shift bar's action: its edit shows the shift as a whole number
    // and the values are read and reported, also when the bar stood still.
    void BarMoved(QLineEdit* edit, int shift);
    void Step(QLineEdit* edit, double step, bool up, double lo, double hi, QLineEdit* also);
    bool m_filling = false;
};
