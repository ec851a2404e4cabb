// The measurement's block in a canvas file: CRmData::WriteCanvasBlock and
// CRmData::ReadCanvasBlock (layout in data/CanvasBlock.h).
//
// A canvas file comes from outside: every count is checked against the bytes
// that remain before anything is allocated, the stored path goes through the
// path mapping and must name a regular file, the stored display block is
// limited to the loaded frames before anything is rendered, and the block's
// geometry is taken over only when it describes the frames that were loaded.
#include "data/CRmData.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CanvasBlock.h"
#include "data/HistoryReplayHook.h"
#include "data/RecordedAveraging.h"
#include "data/SamplingTime.h"
#include "platform/RawFile.h"
#include "platform/ByteRecord.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace cb = canvasblock;

namespace {

std::int32_t RegionEntries(const RmGeometry& g)
{
    return std::max(0, std::int32_t(g.roiWidth)) * std::max(0, std::int32_t(g.roiHeight));
}

// The extension of a path as stored: from the last "." of its file name on,
// empty when the name has none.
std::string StoredExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

// A regular file that can be opened for reading.
bool CanOpen(const std::string& path)
{
    RawFile f;
    return f.Open(path);
}

// The open-file filter of the relocation dialog for the kinds of data file
// whose presence is checked; empty for the others.
std::string RelocationFilter(const std::string& extension)
{
    if (extension == ".rsh")
        return "rshﾌｧｲﾙ (*.rsh)|*.rsh|全ﾌｧｲﾙ (*.*)|*.*|";
    if (extension == ".dml" || extension == ".dmh")
        return "dmlﾌｧｲﾙ (*.dml)|*.dml|全ﾌｧｲﾙ (*.*)|*.*|";
    if (extension == ".gsd")
        return "gsdﾌｧｲﾙ (*.gsd)|*.gsd|全ﾌｧｲﾙ (*.*)|*.*|";
    return {};
}

// The block's geometry fits the loaded frames when it describes the same
// frame store (width, height, frame count) with its region inside it, and the
// same analog buffer, with a sampling time and an averaging the readers take.
bool GeometryFits(const RmGeometry& block, const RmGeometry& loaded, const RmAnalogLayout& blockAnalog,
                  const RmAnalogLayout& loadedAnalog)
{
    if (block.width != loaded.width || block.height != loaded.height ||
        block.frameCount != loaded.frameCount)
        return false;
    if (!sampling::IsValid(block.samplingTime) || !averaging::IsValid(block.averaging))
        return false;
    if (block.roiX < 0 || block.roiY < 0 || block.roiWidth < 1 || block.roiHeight < 1 ||
        block.roiX + block.roiWidth > block.width || block.roiY + block.roiHeight > block.height)
        return false;
    return blockAnalog.channelCount == loadedAnalog.channelCount &&
           blockAnalog.samplesPerFrame == loadedAnalog.samplesPerFrame &&
           blockAnalog.frameCount == loadedAnalog.frameCount;
}

// Keeps the stored display values inside what the loaded frames allow.
void LimitDisplayBlock(CRmData& d)
{
    RmInfoBlock& b = d.m_info;
    const std::int32_t last = std::max<std::int32_t>(0, std::int32_t(d.m_geometry.frameCount) - 1);
    for (std::int32_t& c : b.frameCursors) {
        if (c < -1)
            c = -1;
        else if (c > last)
            c = last;
    }
    if (b.cursorCount < 1 || b.cursorCount > std::int32_t(b.frameCursors.size()))
        b.cursorCount = 1;
    auto limitFrame = [last](std::uint16_t& f) {
        if (f > last)
            f = std::uint16_t(last);
    };
    limitFrame(b.startFrame);
    limitFrame(b.endFrame);
    limitFrame(b.altStartFrame);
    limitFrame(b.altEndFrame);
    if (b.startFrame > b.endFrame)
        b.startFrame = b.endFrame;
    if (b.regionFrame > last)
        b.regionFrame = -1;
    b.movieSpeed = std::clamp<std::int32_t>(b.movieSpeed, 0, 10);
    if (b.pointScale < 1)
        b.pointScale = 1;
    // Zoom and wave box width: the measurement's own rule of valid values.
    d.ValidateDisplaySettings();
}

}  // namespace

// ---- writing ---------------------------------------------------------------------

bool CRmData::WriteCanvasBlock(rec::ByteWriter& out)
{
    if (m_path.size() >= cb::kPathSize)
        return false;

    std::vector<const RmHistoryEntry*> history;
    for (const auto& e : m_history) {
        if (e && e->type != HIST_ADD_MERGE && e->type != HIST_DIV_MERGE)
            history.push_back(e.get());
    }
    std::int32_t pointWaves = 0;
    for (const auto& w : m_waves) {
        if (w && w->GetRoiShape() == -1)
            ++pointWaves;
    }

    std::vector<std::uint8_t> block(cb::kBlockSize, 0);
    const std::span<std::uint8_t> b(block);
    rec::PutChars(b, cb::kPath, cb::kPathSize, m_path);
    m_geometry.Pack(b.subspan(cb::kGeometry, RmGeometry::kSize));
    m_analogLayout.Pack(b.subspan(cb::kAnalogLayout, RmAnalogLayout::kSize));
    rec::Put<std::int32_t>(b, cb::kPositionX, m_position.x());
    rec::Put<std::int32_t>(b, cb::kPositionY, m_position.y());
    RmInfoBlock info = m_info;
    info.mergeOn = 0;
    info.mergePartner = nullptr;
    info.imageSource = 0;
    info.Pack(b.subspan(cb::kInfo, RmInfoBlock::kSize), 0);
    rec::Put<std::int32_t>(b, cb::kImageCount, std::int32_t(m_images.size()));
    rec::Put<std::int32_t>(b, cb::kWaveCount, pointWaves);
    rec::Put<std::int32_t>(b, cb::kHistoryCount, std::int32_t(history.size()));
    rec::Put<std::int32_t>(b, cb::kDifferenceData, m_isDifferenceData);
    rec::Put<std::int32_t>(b, cb::kReferenceFlag, m_hasReferenceMap);

    const std::int32_t n = std::min(RegionEntries(m_geometry), cb::kMapEntries);
    if (m_hasReferenceMap) {
        const std::int32_t k = std::min<std::int32_t>(n, std::int32_t(m_referenceMap.size()));
        for (std::int32_t i = 0; i < k; ++i)
            rec::Put<std::int32_t>(b, cb::kReferenceMap + 4 * std::size_t(i), m_referenceMap[i]);
    }
    // Stored only when a pixel of the region is erased: an all-zero map reads
    // back as none.
    const std::size_t regionEntries =
        std::min(std::size_t(RegionEntries(m_geometry)), m_eraseMap.size());
    const bool erased = std::any_of(m_eraseMap.begin(), m_eraseMap.begin() + regionEntries,
                                    [](std::int32_t v) { return v != 0; });
    rec::Put<std::int32_t>(b, cb::kEraseFlag, erased ? 1 : 0);
    if (erased) {
        const std::int32_t k = std::min<std::int32_t>(n, std::int32_t(m_eraseMap.size()));
        for (std::int32_t i = 0; i < k; ++i)
            rec::Put<std::int32_t>(b, cb::kEraseMap + 4 * std::size_t(i), m_eraseMap[i]);
    }

    rec::Put<std::int32_t>(b, cb::kDriftDegree, m_driftDegree);
    rec::Put<std::int32_t>(b, cb::kBaselineFrame, m_baselineFrame);
    for (std::size_t i = 0; i < m_driftCoefficients.size(); ++i)
        rec::Put<double>(b, cb::kDriftCoefficients + 8 * i, m_driftCoefficients[i]);

    if (m_vibrationLength >= cb::kVibrationSamples)
        m_vibrationLength = cb::kVibrationSamples;
    const std::int32_t vibration = std::max(0, m_vibrationLength);
    rec::Put<std::int32_t>(b, cb::kVibrationLength, vibration);
    for (std::int32_t i = 0; i < vibration; ++i)
        rec::Put<std::int16_t>(b, cb::kVibrationWave + 2 * std::size_t(i), m_vibrationWave[i]);

    rec::Put<std::int16_t>(b, cb::kDualMode, m_dualMode);
    std::copy(m_dualModeSlot.begin(), m_dualModeSlot.end(), b.begin() + cb::kDualModeSlot);
    const double dual[6] = {m_dualAdjX,     m_dualAdjY, m_dualDistortion,
                            m_dualRotation, m_dualGain, m_dualNonlin};
    for (std::size_t i = 0; i < 6; ++i) rec::Put<double>(b, cb::kDualParams + 8 * i, dual[i]);
    rec::Put<std::int32_t>(b, cb::kCameraIndex, m_cameraIndex);
    m_resizeSettings.Pack(b.subspan(cb::kResizeSettings, RmResizeSettings::kSize));
    rec::Put<std::int16_t>(b, cb::kSelected, std::int16_t(m_selected));
    rec::Put<std::int16_t>(b, cb::kWaveLineWidth, m_waveLineWidth);
    out.WriteBytes(block);

    std::array<std::uint8_t, RmHistoryEntry::kSize> entry{};
    for (const RmHistoryEntry* e : history) {
        entry.fill(0);
        e->Pack(entry);
        out.WriteBytes(entry);
    }
    for (const auto& img : m_images) img->WriteRecord(out);
    for (const auto& w : m_waves) {
        if (w->GetRoiShape() == -1)
            w->WriteRecord(out);
    }
    if (m_colorBar) {
        m_colorBar->WriteRecord(out);
    } else {
        const std::array<std::uint8_t, cb::kColorBarRecordSize> none{};
        out.WriteBytes(none);
    }
    return true;
}

// ---- reading ---------------------------------------------------------------------

bool CRmData::ReadCanvasBlock(rec::ByteReader& in, const CanvasBlockContext& context)
{
    if (in.Remaining() < cb::kBlockSize)
        return false;
    const std::span<const std::uint8_t> b = in.ReadSpan(cb::kBlockSize);

    // The counts of the tail must fit what follows the block, before anything
    // is loaded or allocated.
    const std::optional<std::uint64_t> tail = cb::TailBytes(b);
    if (!tail || *tail > in.Remaining())
        return false;
    const std::int32_t imageCount = rec::Get<std::int32_t>(b, cb::kImageCount);
    const std::int32_t waveCount = rec::Get<std::int32_t>(b, cb::kWaveCount);
    const std::int32_t historyCount = rec::Get<std::int32_t>(b, cb::kHistoryCount);

    // Path, extension as stored, display block, selection and line width.
    m_path = folders::MapWindowsPath(rec::GetChars(b, cb::kPath, cb::kPathSize)).string();
    m_extension = StoredExtension(m_path);
    const RmInfoBlock stored = RmInfoBlock::Unpack(b.subspan(cb::kInfo, RmInfoBlock::kSize));
    m_info = stored;
    m_selected = rec::Get<std::int16_t>(b, cb::kSelected);
    m_waveLineWidth = rec::Get<std::int16_t>(b, cb::kWaveLineWidth);

    // The data file: a moved one is asked for while the kind is one whose
    // presence is checked; the others must at least not name something that
    // is not a regular file.
    const std::string filter = RelocationFilter(m_extension);
    if (!filter.empty()) {
        while (!CanOpen(m_path)) {
            const std::optional<std::string> chosen =
                filedialog::AskOpenFileName({}, filter, m_path);
            if (!chosen)
                return false;
            SetPath(*chosen);
        }
    } else {
        std::error_code ec;
        if (std::filesystem::exists(m_path, ec) && !RawFile::IsRegularFile(m_path))
            return false;
    }

    m_cameraIndex = std::clamp<std::int32_t>(rec::Get<std::int32_t>(b, cb::kCameraIndex), 0, 1);
    m_resizeSettings =
        RmResizeSettings::Unpack(b.subspan(cb::kResizeSettings, RmResizeSettings::kSize));
    if (context.uniqueName)
        m_info.mappingName = context.uniqueName(m_path);
    const std::string mappingName = m_info.mappingName;
    if (Load(m_cameraIndex) == -1)
        return false;

    m_position = QPoint(rec::Get<std::int32_t>(b, cb::kPositionX),
                        rec::Get<std::int32_t>(b, cb::kPositionY));
    m_info = stored;
    m_info.mappingName = mappingName;  // the frame store's, not the file's
    m_info.mergeOn = 0;
    m_info.mergePartner = nullptr;
    m_info.imageSource = 0;
    if (m_info.oldMonitorGain != 0) {
        m_info.monitorGain = std::int16_t(m_info.oldMonitorGain * 10);
        m_info.oldMonitorGain = 0;
    }
    if (m_extension != ".gsd") {
        const RmGeometry g = RmGeometry::Unpack(b.subspan(cb::kGeometry, RmGeometry::kSize));
        const RmAnalogLayout a =
            RmAnalogLayout::Unpack(b.subspan(cb::kAnalogLayout, RmAnalogLayout::kSize));
        if (GeometryFits(g, m_geometry, a, m_analogLayout)) {
            m_geometry = g;
            m_analogLayout = a;
        }
    }
    LimitDisplayBlock(*this);
    ReadSeModeFromGsh();
    m_title = std::filesystem::path(folders::LastPathComponent(m_path)).stem().string();

    const std::int32_t lastFrame = std::int32_t(m_info.endFrame) - 1;
    m_driftDegree = rec::Get<std::int32_t>(b, cb::kDriftDegree);
    m_baselineFrame = rec::Get<std::int32_t>(b, cb::kBaselineFrame);
    if (m_baselineFrame < 0 || m_baselineFrame > lastFrame)
        m_baselineFrame = lastFrame;
    for (std::size_t i = 0; i < m_driftCoefficients.size(); ++i)
        m_driftCoefficients[i] = rec::Get<double>(b, cb::kDriftCoefficients + 8 * i);

    m_vibrationLength = std::clamp<std::int32_t>(rec::Get<std::int32_t>(b, cb::kVibrationLength),
                                                 0, cb::kVibrationSamples);
    m_vibrationWave.fill(0);
    for (std::int32_t i = 0; i < m_vibrationLength; ++i)
        m_vibrationWave[std::size_t(i)] =
            rec::Get<std::int16_t>(b, cb::kVibrationWave + 2 * std::size_t(i));

    m_dualMode = rec::Get<std::int16_t>(b, cb::kDualMode);
    std::copy_n(b.begin() + cb::kDualModeSlot, m_dualModeSlot.size(), m_dualModeSlot.begin());
    double* dual[6] = {&m_dualAdjX,     &m_dualAdjY, &m_dualDistortion,
                       &m_dualRotation, &m_dualGain, &m_dualNonlin};
    for (std::size_t i = 0; i < 6; ++i) *dual[i] = rec::Get<double>(b, cb::kDualParams + 8 * i);

    // The maps cover the region now in force; what the block holds beyond its
    // 160,000 entries reads 0.
    const std::int32_t entries = RegionEntries(m_geometry);
    const std::int32_t stored_n = std::min(entries, cb::kMapEntries);
    m_hasReferenceMap = rec::Get<std::int32_t>(b, cb::kReferenceFlag) != 0 ? 1 : 0;
    m_referenceMap.clear();
    if (m_hasReferenceMap) {
        m_referenceMap.assign(std::size_t(entries), 0);
        for (std::int32_t i = 0; i < stored_n; ++i)
            m_referenceMap[std::size_t(i)] =
                rec::Get<std::int32_t>(b, cb::kReferenceMap + 4 * std::size_t(i));
    }
    m_isDifferenceData = rec::Get<std::int32_t>(b, cb::kDifferenceData);
    m_eraseMap.clear();
    m_eraseMapUndo.clear();
    if (rec::Get<std::int32_t>(b, cb::kEraseFlag) != 0) {
        m_eraseMap.assign(std::size_t(entries), 0);
        m_eraseMapUndo.assign(std::size_t(entries), 0);
        for (std::int32_t i = 0; i < stored_n; ++i)
            m_eraseMap[std::size_t(i)] =
                rec::Get<std::int32_t>(b, cb::kEraseMap + 4 * std::size_t(i));
    }

    m_history.clear();
    std::array<std::uint8_t, RmHistoryEntry::kSize> entry{};
    for (std::int32_t i = 0; i < historyCount; ++i) {
        in.ReadBytes(entry);
        m_history.push_back(std::make_unique<RmHistoryEntry>(RmHistoryEntry::Unpack(entry)));
    }
    ReplayStoredHistory(*this);

    m_images.clear();
    for (std::int32_t k = 1; k <= imageCount; ++k) {
        RmOwned<CRmImg> img(
            new CRmImg(m_frames, m_background, m_palette, m_info.zoom, &m_geometry));
        if (!img->ReadRecord(in))
            return false;
        img->SetFrameFromList(m_info, k);
        m_images.push_back(std::move(img));
    }

    m_waves.clear();
    for (std::int32_t k = 0; k < waveCount; ++k) {
        RmOwned<CRmWave> w(new CRmWave(m_frames, m_background,
                                       m_analogData.empty() ? nullptr : m_analogData.data(),
                                       m_geometry.frameCount, m_info.mergeOn != 0, m_geometry,
                                       m_analogLayout));
        w->BindInfo(m_info);
        if (!w->ReadRecord(in))
            return false;
        if (w->GetStimChannel() != 0) {
            std::vector<std::string> lines;
            GetHeaderText(lines);
            AqsPulseInfo pulse;
            ParsePulseInfo(lines, pulse);
            w->SetPulseInfo(pulse);
        }
        if (w->IsPixelCount())
            w->CountOverThreshold(m_info);
        else
            w->Compute(m_info);
        m_waves.push_back(std::move(w));
    }
    if (m_info.regionFrame >= 0) {
        for (const auto& w : m_waves) {
            if (!w->IsAnalog())
                w->SetThresholdRegion(m_info.regionFrame);
        }
    }

    if (m_colorBar) {
        m_colorBar->ReadRecord(in);
        m_colorBar->Update(m_info);
    } else {
        std::array<std::uint8_t, cb::kColorBarRecordSize> skip{};
        in.ReadBytes(skip);
    }
    return true;
}
