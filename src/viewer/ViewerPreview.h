// The model of Glimsett's preview pane: one measurement read by the suite's
// readers into private memory, shown as one image at (30, 20), four pixel
// waves around the image centre with their graph boxes at (240, 20 + 40 k),
// the colour bar at (5, 20) and the file path, in a 500 x 260 area; the
// display values the user sets (or "Auto set" chooses) and a drag carries.
#pragma once

#include "data/ColorTable.h"
#include "data/GainInfo.h"
#include "viewer/PreviewRules.h"

#include <memory>
#include <string>

class CRmData;
class QPainter;

namespace viewer {

inline constexpr int kPreviewWidth = 500;
inline constexpr int kPreviewHeight = 260;

class ViewerPreview {
public:
    // Reads the colour table "color.csv" of the installation's setup folder
    // (" ERROR :カラーテーブルﾌｧｲﾙがありません" + path and a grey ramp when it
    // cannot be read).
    ViewerPreview();
    ~ViewerPreview();
    ViewerPreview(const ViewerPreview&) = delete;
    ViewerPreview& operator=(const ViewerPreview&) = delete;

    // Loads a file (the readers report their own failures). With a file
    // loaded before, its monitor, image and wave gains and frame carry over
    // (a reader with display values of its own replaces them); with "Auto
    // set" on the values are chosen after the load. true when it was read.
    bool Load(const std::string& path);
    bool Loaded() const { return m_loaded; }
    bool LastLoadOk() const { return m_lastLoadOk; }
    const std::string& FilePath() const { return m_filePath; }

    // Draws the preview area (light grey, black outline; the measurement and
    // the path once a file is loaded).
    void Draw(QPainter& dc) const;

    // The six display values (GainInfo order).
    GainInfo GetGainInfo() const;
    int FrameCount() const;
    int StartFrame() const;
    int EndFrame() const;
    bool RemoveNegative() const;
    bool DualCamera() const { return m_dual; }

    // Frame stepping of the scroll bar; returns the new frame.
    int Scroll(ScrollCode code, int thumb);
    void SetRemoveNegative(bool on);
    // The edits: a whole number in range applies (true), anything else
    // changes nothing. Monitor gain 1..100, image and wave gains 1..1000,
    // offsets any signed number.
    bool SetMonitorGainText(const std::string& text);
    bool SetImageGainText(const std::string& text);
    bool SetWaveGainText(const std::string& text);
    bool SetImageOffsetText(const std::string& text);
    bool SetWaveOffsetText(const std::string& text);

    bool AutoSet() const { return m_autoSet; }
    // Turning it on with a file loaded runs the automatic setting.
    void SetAutoSet(bool on);
    int Camera() const { return m_camera; }
    // Chooses the camera of a two-camera recording for the next Load (the
    // pane loads the file again once, so a file that fails says so once).
    void SetCamera(int camera);

    // The automatic setting on the loaded measurement.
    void AutoSetGains();

    CRmData* Data() const { return m_data.get(); }

private:
    std::unique_ptr<CRmData> NewData(const std::string& path) const;
    void CreateDisplayObjects();
    void ApplyMonitorGain(int gain);

    std::unique_ptr<CRmData> m_data;
    ColorTable m_palette{};
    bool m_autoSet = true;
    int m_camera = 1;
    std::string m_filePath;
    bool m_loaded = false;
    bool m_lastLoadOk = false;
    bool m_dual = false;
    bool m_noOffset = false;
};

}  // namespace viewer
