// "Acquisition": the window from which the HX02 camera is run. It hosts the
// acquisition engine (timer 1 drives it), shows the live image with per-camera
// gain and offset bars, the region of interest, the buttons that start
// monitoring and recording, the processing and saving options, and opens the
// dual calculation window. The settings come from the Acquisition page
// through Links; recorded measurements go to the canvas through the
// document's WM_DATA_RECEIVED.
#pragma once

#include "acquisition/AcqEngine.h"
#include "acquisition/AcqSequence.h"
#include "acquisition/AcqSpecialPreview.h"
#include "acquisition/AcqWindowModel.h"
#include "view/gui/CModelessWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Hx02Camera;
class CDlgAcquisHistgram;
class CDlgDualProc;
class CDlgROI_Monitor;
class CDlgSpecialPreview;
class QPainter;
class AcqPageModel;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTimer;
class QWidget;
class QPoint;

class CDlgAcquis : public CModelessWindow {
    Q_OBJECT
public:
    // What the window needs of the Acquisition page (defaults: the master
    // records' defaults and the data name "ANA").
    struct Links {
        std::function<int(AqsSetup&)> getAqsSetup;
        std::function<int(AqsPulseInfo&)> getAqsPulseInfo;
        std::function<AcqDataName()> getDataName;
        std::function<void(int)> setNextNumber;
        std::function<void(int)> logAcquisitionStart;
        std::function<void(int)> setPageChannel;
        std::function<void(int)> setPageX2Gain;
        std::function<std::string()> userDataFolder;
        // The page's model the sequence commands change, and the page's
        // refresh after they did.
        std::function<AcqPageModel*()> pageModel;
        std::function<void()> pageChanged;
    };

    CDlgAcquis(CTarqoDoc& doc, QWidget* parent, Hx02Camera& camera);
    ~CDlgAcquis() override;

    Links links;
    AcqEngine& Engine() { return *m_engine; }

    // Buttons and keys.
    void OnMonitor() { m_engine->OnMonitor(); }
    void OnStart() { m_engine->OnStart(); }
    void OnAbort() { m_engine->OnAbort(); }
    void OnPause() { m_engine->OnPause(); }
    void OnAutoGain();
    // "NTSC Monitor": starts the camera's video output (not for camera type 2).
    void OnNtscMonitor();
    // "Bright/Gain(F3)": the histogram window of the shown camera (not for Dual).
    void OnBrightGain();
    void RefreshHistogramWindow();
    // A camera's display gain (tenths) and display offset, with bar and texts.
    void SetDisplayGain(int camera, int tenths, int displayOffset);
    // Check box "ROI Monitor": opens or closes the ROI monitor window.
    void OnRoiMonitor(bool on);
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;
    void OnChannel(int channel);
    void SetChannel(int channel);
    void OnX2Gain(bool on);
    // The settings page's camera type and Hbin reach the window: the NTSC
    // monitor button is hidden for camera type 2; x2 gain is enabled exactly
    // while Hbin is off.
    void ShowNtscButton(int cameraType);
    void EnableX2Gain(bool on);
    void OnMonitorSpeed(int index);
    void OnVertical(bool on);
    // "show preview2(wave included)": the four points on the live image; turning
    // it on ends vertical display.
    void OnShowPreview2(bool on);
    void OnDualCalculation(bool on);
    void OnLarge();
    void SetGain(int camera, int gain);
    void SetOffset(int camera, int offset);
    // Image Save after its file dialog (the path decides the format).
    void SaveImage(const std::string& path);
    std::function<std::string()> askImagePath;
    // Takes over a command list and runs it from the timer; onEnd when it has ended.
    void StartSequence(std::vector<std::string> commands, std::function<void()> onEnd);
    AcqSequenceRunner& Sequence() { return m_sequence; }
    bool noDisplay = false;  // the sequencer's "Save data without display on canvas."

    std::string FormatRoiStatistics() const;
    // State the engine and tests read.
    int gain[2] = {10, 10};
    int offset[2] = {65, 65};
    int monitorSpeed = 0;
    bool smallDisplay = true;
    AcqRoi roi;
    // The preview2 points in image-box coordinates.
    Preview2Points preview2Points{};
    AcqImageGeometry Geometry() const;
    QWidget* ImageBox() const { return m_box; }
    CDlgDualProc* DualWindow() const { return m_dual.get(); }
    CDlgAcquisHistgram* HistogramWindow() const { return m_histogram.get(); }
    CDlgROI_Monitor* RoiMonitorWindow() const { return m_roiMonitor.get(); }
    CDlgSpecialPreview* SpecialPreviewWindow() const { return m_special.get(); }
    QTimer* Timer() const { return m_timer; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Minimised, the dual, special preview and ROI monitor windows hide;
    // restored, they show again.
    void changeEvent(QEvent* event) override;

private:
    class Host;
    void BuildControls();
    void ArrangeControls();
    void EnableByChannel();
    void Rerender();
    void ShowGainTexts();
    void PaintImage(QWidget* box);
    bool HandleKey(QEvent* event);
    void HandHistogram();
    void PaintRoi(QPainter& p) const;
    void PaintPreview2Points(QPainter& p) const;
    void UpdateSpecialPreview(CRmData& data, int pageSlot, int averageIndex);
    void CloseSpecialPreview();
    bool OnImageMouse(QEvent* event);
    // "AqsOffset1/2", "AqsGain1/2" and the display offsets "AqsDispOffset1/2"
    // of section "Tarqo" (the constructor reads them back).
    void WriteGainsAndOffsets();

    Hx02Camera& m_camera;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<AcqEngine> m_engine;
    std::unique_ptr<CDlgDualProc> m_dual;
    std::unique_ptr<CDlgAcquisHistgram> m_histogram;
    std::unique_ptr<CDlgROI_Monitor> m_roiMonitor;
    std::unique_ptr<CDlgSpecialPreview> m_special;
    int m_draggedPoint = -1;  // preview2 point being dragged
    QCheckBox* m_preview2Box = nullptr;
    QCheckBox* m_roiBox = nullptr;
    int m_roiHandle = 0;  // 1, 2 corners, 3 centre while dragged
    QTimer* m_timer = nullptr;
    QWidget* m_page = nullptr;  // everything but the window's frame, in m_scroll
    QScrollArea* m_scroll = nullptr;
    QWidget* m_box = nullptr;
    QLabel *m_status = nullptr, *m_saturation = nullptr, *m_sizeText = nullptr;
    QLabel *m_gainText[2] = {}, *m_offsetText[2] = {}, *m_dispOffsetText[2] = {};
    QLabel *m_gainLabel[2] = {}, *m_offsetLabel[2] = {};
    QScrollBar *m_gainBar[2] = {}, *m_offsetBar[2] = {};
    QComboBox *m_channel = nullptr, *m_speed = nullptr;
    QCheckBox *m_vertical = nullptr, *m_x2Gain = nullptr, *m_preview = nullptr, *m_dualBox = nullptr,
              *m_edge = nullptr, *m_autoGainBox = nullptr, *m_autoSave = nullptr, *m_readOnly = nullptr,
              *m_lastDisp = nullptr, *m_resizeHr = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;  // id, widget
    AcqDataName m_ownName;
    AcqSequenceRunner m_sequence;
    bool m_filling = false;
};

// The process's acquisition window (null until the window folder registered it).
CDlgAcquis* TheAcquisitionWindow();
