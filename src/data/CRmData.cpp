// Construction, destruction, display defaults and the small accessors of a
// measurement.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/UnsavedData.h"
#include "platform/OpenRecordings.h"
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

// The display block of a new measurement before the user's defaults; the
// fields not named here are 0 (or empty).
RmInfoBlock BuiltInDisplayBlock()
{
    RmInfoBlock b;
    b.titleFont = RmLogFont::SystemFont();
    b.frameCursors = kDefaultCursors;
    b.cursorCount = 1;
    b.timeLine = 1;
    b.endFrame = 511;
    b.movieStep = 1;
    b.xScale = 1;
    b.imageGain = 50;
    b.threshold = 20;
    b.pseudoColor = 1;
    b.filterMode = 2;
    b.waveGain = 50;
    b.waveFilterTime = 1;
    b.frameLine = 1;
    b.yScale = 1;
    b.pointerLine = 1;
    b.regionFrame = -1;
    b.mergeParams.zoomX = 1;
    b.mergeParams.gain = 1;
    b.mergeParams.zoomY = 1;
    b.mergeBackgroundOnly = 1;
    b.analogGain = 1;
    b.zoom = 2;
    b.waveSize = 400;
    b.pointScale = 1;
    b.divValue = 0.25f;
    b.monitorGain = 50;
    b.comment = std::string(1, ' ');
    return b;
}

// Set by the canvas library; empty when the data library is linked alone.
RmCanvasSide& CanvasSide()
{
    static RmCanvasSide side;
    return side;
}

}  // namespace

void SetRmCanvasSide(const RmCanvasSide& side)
{
    CanvasSide() = side;
}

void CRmData::RefreshCanvasObjects()
{
    if (CanvasSide().refresh)
        CanvasSide().refresh(*this);
}

void CRmData::RebindCanvasObjects()
{
    if (CanvasSide().rebind)
        CanvasSide().rebind(*this);
}

// ---- construction ----------------------------------------------------------

CRmData::CRmData()
{
    // Lists, strings, records and the position start empty or zero; no
    // frame store. The canvas reader supplies the rest.
    CopyAppPalette();
    if (CanvasSide().makeColorBar)
        m_colorBar = CanvasSide().makeColorBar(m_palette, m_position);
    ResetDriftSettings();
    m_selected = 1;
}

CRmData::CRmData(const std::string& path)
{
    m_path = path;
    m_title = TitleOfPath(path);
    CopyAppPalette();
    if (CanvasSide().makeColorBar)
        m_colorBar = CanvasSide().makeColorBar(m_palette, m_position);
    SetDefaultInfo();
    ResetMergeParams();
    ResetDriftSettings();
    m_selected = 1;
}

CRmData::CRmData(const std::string& path, std::int32_t monitorGain, std::int32_t imageGain,
                 std::int32_t waveGain, std::int32_t frame, std::int32_t imageOffset,
                 std::int32_t waveOffset)
    : CRmData(path)
{
    m_info.cursorCount = 1;
    m_info.frameCursors[0] = frame;
    m_info.imageGain = imageGain;
    m_info.waveGain = waveGain;
    m_info.oldMonitorGain = 0;
    m_info.monitorGain = std::int16_t(monitorGain);
    m_info.imageOffset = imageOffset;
    m_info.waveOffset = waveOffset;
}

void CRmData::SetSource(const CRmData& source)
{
    m_sourcePath = source.GetPath();
    m_sourceFile = source.RecordingBehind();
    m_recordingFiles = source.m_recordingFiles;
    recordings::SourcesChanged();
}

const std::string& CRmData::RecordingBehind() const
{
    return m_state == DATA_STATE_DERIVED ? m_sourceFile : m_path;
}

CRmData::~CRmData()
{
    // Its files may leave the published set of open recordings.
    if (!m_recordingFiles.empty())
        recordings::SourcesChanged();
    rm::MarkFramesSaved(*this);  // another measurement may get this address
    m_waves.clear();
    m_images.clear();
    m_history.clear();
    m_colorBar.reset();
    if (m_frames)
        ReleaseFrames();
    m_vibrationBitmap.reset();
    m_mergeWindow.reset();
    // The deleter closes an open window before it deletes the object.
    m_fftWindow.reset();
    m_autocorrelationWindow.reset();
    m_previewImage.reset();
}

// ---- display block ---------------------------------------------------------

void CRmData::SetDefaultInfo()
{
    m_info = BuiltInDisplayBlock();
    ApplyUserDisplayDefaults(m_info);

    m_previewImage.reset();
    m_resizeSettings = RmResizeSettings{};
    m_geometry.seTotal = 1;
    m_geometry.personalMarkFrame = 0;
}

void CRmData::ResetDisplaySettings()
{
    // The names, the alternative frame range, the display base, the image
    // source, the merge placement, the analog detail and the division time
    // stay; everything else goes back to the built-in settings.
    RmInfoBlock b = BuiltInDisplayBlock();
    b.title = std::move(m_info.title);
    b.mappingName = std::move(m_info.mappingName);
    b.displayName = std::move(m_info.displayName);
    b.altStartFrame = m_info.altStartFrame;
    b.altEndFrame = m_info.altEndFrame;
    b.displayBase = m_info.displayBase;
    b.imageSource = m_info.imageSource;
    b.mergeParams = m_info.mergeParams;
    b.analogDetail = m_info.analogDetail;
    b.divTime = m_info.divTime;
    b.endFrame = std::uint16_t(m_geometry.frameCount - 1);
    m_info = std::move(b);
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
