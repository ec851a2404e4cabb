// Construction, destruction, display defaults and the small accessors of a
// measurement.
#include "data/CRmData.h"

#include "canvas/CRmColBar.h"
#include "data/DataSettings.h"
#include "platform/SharedSection.h"

#include <algorithm>

namespace {

// File name of a path written with "\" or "/" separators, cut before its
// last "." (a name without "." gives an empty title).
std::string TitleOfPath(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

constexpr std::array<std::int32_t, 8> kDefaultCursors{1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

// ---- construction ----------------------------------------------------------

CRmData::CRmData()
{
    // Lists, strings, records and the position start empty or zero; no
    // frame store. The canvas reader supplies the rest.
    CopyAppPalette();
    m_colorBar.reset(new CRmColBar(m_palette, m_position));
    ResetOwnedState();
    ResetDriftSettings();
    m_selected = 1;
}

CRmData::CRmData(const std::string& path)
{
    m_path = path;
    m_title = TitleOfPath(path);
    CopyAppPalette();
    m_colorBar.reset(new CRmColBar(m_palette, m_position));
    SetDefaultInfo();
    ResetOwnedState();
    ResetMergeParams();
    ResetDriftSettings();
    m_selected = 1;
}

CRmData::CRmData(const std::string& path, std::int32_t monitorGain, std::int32_t imageGain,
                 std::int32_t waveGain, std::int32_t frame, std::int32_t imageOffset,
                 std::int32_t waveOffset)
{
    m_path = path;
    m_title = TitleOfPath(path);
    CopyAppPalette();
    m_colorBar.reset(new CRmColBar(m_palette, m_position));
    SetDefaultInfo();
    m_info.cursorCount = 1;
    m_info.frameCursors[0] = frame;
    m_info.imageGain = imageGain;
    m_info.waveGain = waveGain;
    m_info.oldMonitorGain = 0;
    m_info.monitorGain = std::int16_t(monitorGain);
    m_info.imageOffset = imageOffset;
    m_info.waveOffset = waveOffset;
    ResetOwnedState();
    ResetMergeParams();
    ResetDriftSettings();
    m_selected = 1;
}

void CRmData::ResetOwnedState()
{
    m_dualMode = 0;
    m_cameraIndex = 0;
    m_limit2048 = 0;
    m_hasReferenceMap = 0;
    m_driftDegree = 0;
    m_vibrationLength = 0;
    m_referenceMap.clear();
    m_eraseMap.clear();
    m_eraseMapUndo.clear();
    m_mergeWindow.reset();
    m_fftWindow.reset();
    m_autocorrelationWindow.reset();
    m_vibrationBitmap.reset();
    m_analogData.clear();
    m_undoFrames.clear();
    m_originalFrames.clear();
    m_undoValid = 0;
    m_hx05Format = 0;
    m_state = DATA_STATE_NEW;
}

CRmData::~CRmData()
{
    m_waves.clear();
    m_images.clear();
    m_history.clear();
    m_colorBar.reset();
    if (m_frames)
        ReleaseFrames();
    std::vector<std::int16_t>().swap(m_analogData);
    std::vector<std::int16_t>().swap(m_undoFrames);
    std::vector<std::int16_t>().swap(m_originalFrames);
    m_vibrationBitmap.reset();
    m_mergeWindow.reset();
    // The deleter closes an open window before it deletes the object.
    m_fftWindow.reset();
    m_autocorrelationWindow.reset();
    std::vector<std::int32_t>().swap(m_eraseMap);
    std::vector<std::int32_t>().swap(m_eraseMapUndo);
    std::vector<std::int32_t>().swap(m_referenceMap);
    m_previewImage.reset();
}

// ---- display block ---------------------------------------------------------

void CRmData::SetDefaultInfo()
{
    m_info = RmInfoBlock{};
    m_info.titleFont = RmLogFont::SystemFont();
    m_info.frameCursors = kDefaultCursors;
    m_info.cursorCount = 1;
    m_info.timeLine = 1;
    m_info.endFrame = 511;
    m_info.movieStep = 1;
    m_info.xScale = 1;
    m_info.imageGain = 50;
    m_info.threshold = 20;
    m_info.pseudoColor = 1;
    m_info.filterMode = 2;
    m_info.waveGain = 50;
    m_info.waveFilterTime = 1;
    m_info.frameLine = 1;
    m_info.yScale = 1;
    m_info.pointerLine = 1;
    m_info.regionFrame = -1;
    m_info.mergeParams.xShift = 0;
    m_info.mergeParams.yShift = 0;
    m_info.mergeParams.zoomX = 1;
    m_info.mergeParams.rotation = 0;
    m_info.mergeParams.gain = 1;
    m_info.mergeParams.zoomY = 1;
    m_info.mergeBackgroundOnly = 1;
    m_info.analogGain = 1;
    m_info.zoom = 2;
    m_info.waveSize = 400;
    m_info.pointScale = 1;
    m_info.divValue = 0.25f;
    m_info.monitorGain = 50;
    m_info.comment = " ";

    ApplyUserDisplayDefaults(m_info);

    m_previewImage.reset();
    m_resizeSettings = RmResizeSettings{};
    m_geometry.seTotal = 1;
    m_geometry.personalMarkFrame = 0;
}

void CRmData::ResetDisplaySettings()
{
    RmInfoBlock& b = m_info;
    b.titleFont = RmLogFont::SystemFont();
    b.titleColor = 0;
    b.frameCursors = kDefaultCursors;
    b.cursorCount = 1;
    b.timeLine = 1;
    b.t0Frame = 0;
    b.startFrame = 0;
    b.endFrame = std::uint16_t(m_geometry.frameCount - 1);
    b.movieSpeed = 0;
    b.movieStep = 1;
    b.useAltRange = 0;
    b.xScale = 1;
    b.xScaleLower = 0;
    b.imageGain = 50;
    b.oldMonitorGain = 0;
    b.imageOffset = 0;
    b.monitorOffset = 0;
    b.threshold = 20;
    b.pseudoColor = 1;
    b.showColorBar = 0;
    b.inverse = 0;
    b.filterMode = 2;
    b.eliminateNeg = 0;
    b.waveGain = 50;
    b.waveOffset = 0;
    b.waveFilterTime = 1;
    b.spatialRadius = 0;
    b.zero = 0;
    b.circle = 0;
    b.softCubic = 0;
    b.frameLine = 1;
    b.yScale = 1;
    b.thresholdLine = 0;
    b.pointerLine = 1;
    b.regionFrame = -1;
    b.mergeOn = 0;
    b.mergePartner = nullptr;
    b.mergeBackgroundOnly = 1;
    b.analogGain = 1;
    b.real = 0;
    b.interpolation = 0;
    b.fmax = 0;
    b.dispVal = 0;
    b.zoom = 2;
    b.waveSize = 400;
    b.pointScale = 1;
    b.divFlags = 0;
    b.divValue = 0.25f;
    b.unsignedDisplay = 0;
    b.monitorGain = 50;
    b.comment = " ";
}

void CRmData::ValidateDisplaySettings()
{
    RmInfoBlock& b = m_info;
    const std::int32_t z = b.zoom;
    if (z != 1 && z != 2 && z != 3 && z != 4 && z != -2 && z != -4) {
        if (m_geometry.roiWidth >= 150)
            b.zoom = 1;
        else if (m_geometry.roiWidth < 50)
            b.zoom = 4;
        else
            b.zoom = 2;
    }
    const std::int16_t w = b.waveSize;
    if (w != 150 && w != 200 && w != 300 && w != 400)
        b.waveSize = 400;
    if (m_geometry.roiWidth >= 300 && b.zoom > 2)
        b.zoom = 2;
    if (b.divFlags < 0 || b.divFlags > 15) {
        b.divFlags = 0;
        b.divValue = 0.25f;
    }
    if (b.divTime <= 0)
        b.divTime =
            float(std::int32_t(m_geometry.frameCount) - 1) * m_geometry.samplingTime / 10.0f;
}

void CRmData::ResetMergeParams()
{
    RmMergeParams& m = m_info.mergeParams;
    m.xShift = 0;
    m.yShift = 0;
    m.zoomX = 1;
    m.rotation = 0;
    m.gain = 1;
    m.zoomY = 1;
}

void CRmData::ResetDriftSettings()
{
    m_referencePoints.fill(QPoint(0, 0));
    m_driftMethod = 0;
}

void CRmData::CopyAppPalette()
{
    m_palette = GetAppPalette();
}

// ---- accessors -------------------------------------------------------------

bool CRmData::IsSizeModified() const
{
    const RmGeometry& g = m_geometry;
    return g.frameCount != g.origFrameCount || g.samplingTime != g.origSamplingTime ||
           g.roiWidth != g.origRoiWidth || g.roiHeight != g.origRoiHeight;
}

bool CRmData::IsCroppedCameraSize() const
{
    const std::int16_t w = m_geometry.roiWidth, h = m_geometry.roiHeight;
    return (w == 40 && h == 28) || (w == 88 && h == 60) || (w == 184 && h == 124) ||
           (w == 376 && h == 252);
}

void CRmData::ApplyCameraDefaultGains(std::int32_t camera)
{
    CameraDefaultGains gains;
    if (!GetCameraDefaultGains(camera, gains))
        return;
    m_info.monitorGain = std::int16_t(gains.monitorGain);
    m_info.imageGain = gains.imageGain;
    m_info.waveGain = gains.waveGain;
}
