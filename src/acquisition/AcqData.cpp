// The measurements of a recording: creation and names, turning, fitting and
// stretching after the transfer, saving, the monitor image files and the
// dual-camera combination.
#include "acquisition/AcqEngine.h"
#include "canvas/ImageFile.h"

#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "data/Recordings.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>

using text::FormatC;

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because that would match at every
// position.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The folder part of a path up to its last separator ("" when none).
std::string FolderOf(const std::string& path, bool withSeparator)
{
    // Both separators count: "a/b.dmn" gives "a/" with the separator and "a" without it.
    const auto at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return {};
    return path.substr(0, withSeparator ? at + 1 : at);
}

// Clears the write bits of owner, group and others and keeps the remaining ones, so 0644 becomes
// 0444. A file that cannot be queried is left alone without a message.
void MakeReadOnly(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(path.c_str(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
}

// Takes over geometry, info and analog layout, but not the samples, path, state or acquisition
// setup, which the callers set themselves. The merge partner belongs to the source's own pairing
// and is cleared.
void CopyHeaderRecords(CRmData& to, const CRmData& from)
{
    to.m_geometry = from.m_geometry;
    to.m_info = from.m_info;
    to.m_info.mergePartner = nullptr;
    to.m_analogLayout = from.m_analogLayout;
}

// Gives all four name fields the same text. Callers that need a unique mapping name have to assign
// it after this call, or it is overwritten.
void SetNames(CRmData& d, const std::string& name)
{
    d.m_title = name;
    d.m_info.title = name;
    d.m_info.displayName = name;
    d.m_info.mappingName = name;
}

}  // namespace

// Lists the names by page, then by data within the page, then by camera. CreateAcquisitionData
// walks the same order with a running index, so the two loops have to change together. Prefix "x"
// with channel 2, two pages and d = 1 gives xA1, xB1, xA2, xB2.
std::vector<std::string> AcqEngine::AcquisitionNames(const std::string& prefix, int channel,
                                                     int pages, int d)
{
    std::vector<std::string> names;
    const int cameras = channel == 2 ? 2 : 1;
    for (int i = 0; i < pages; ++i)
        for (int j = 0; j < d; ++j)
            for (int k = 0; k < cameras; ++k) {
                // Camera B's letter goes to the second of two cameras and also to a recording made
                // with channel 1 alone.
                const char* letter = k == 1 || channel == 1 ? "B" : "A";
                const char* p = prefix.c_str();
                // With several data per page the first is the average and the others are numbered
                // from 1. Page 2 of 2 with d = 3 gives xA2_ave, xA2_1 and xA2_2.
                if (d == 1)
                    names.push_back(pages == 1 ? FormatC("%s%s", p, letter)
                                               : FormatC("%s%s%d", p, letter, i + 1));
                else if (pages == 1)
                    names.push_back(j == 0 ? FormatC("%s%s_ave", p, letter)
                                           : FormatC("%s%s_%d", p, letter, j));
                else
                    names.push_back(j == 0 ? FormatC("%s%s%d_ave", p, letter, i + 1)
                                           : FormatC("%s%s%d_%d", p, letter, i + 1, j));
            }
    return names;
}

// Fills the header of a new recording from the current setup; the caller allocates the frames and
// analog samples afterwards. Here camera is 0 or 1 within the pair, and j = 0 is the average when
// a page holds several data.
void AcqEngine::FillNewData(CRmData& d, const std::string& folder, const std::string& name,
                            int camera, int j)
{
    d.SetPath(folder.empty() ? name + ".dmn" : folder + "/" + name + ".dmn");
    d.m_extension = ".dmn";
    SetNames(d, name);
    d.m_info.mappingName = m_host.MakeUniqueMappingName(d.GetPath(), name);
    d.m_state = DATA_STATE_NEW;
    d.m_aqsSetup = setup;
    d.m_pulseInfo = pulses;
    RmGeometry& g = d.m_geometry;
    const int w = setup.width(), h = setup.height();
    g.width = std::int16_t(w);
    g.height = std::int16_t(h);
    // Outside full mode the region of interest leaves out a border. A 128 x 128 image gets 120 x
    // 124 pixels from (5, 2), which drops 3 columns on the right and 2 rows at the bottom. Camera
    // type 2 loses just its 4 left columns.
    if (m_host.DataFullMode()) {
        g.roiX = 0, g.roiY = 0, g.roiWidth = std::int16_t(w), g.roiHeight = std::int16_t(h);
    } else if ((setup.cameraType() & 0xFF) == 2) {
        g.roiX = 4, g.roiY = 0, g.roiWidth = std::int16_t(w - 4), g.roiHeight = std::int16_t(h);
    } else {
        g.roiX = 5, g.roiY = 2, g.roiWidth = std::int16_t(w - 8), g.roiHeight = std::int16_t(h - 4);
    }
    g.origRoiWidth = g.roiWidth;
    g.origRoiHeight = g.roiHeight;
    g.frameCount = g.origFrameCount = setup.framesPerPage();
    g.valueScale = 1;
    // Single runs beside an average (j > 0) count as one sweep. The average, or the sole data of a
    // page, carries the number of averages from the setup.
    g.averaging = dataPerPage > 1 && j > 0 ? 1.0f : float(setup.averages());
    // The setup counts in hundredths, so a sampling of 50 is stored as 0.5.
    g.samplingTime = g.origSamplingTime = float(setup.sampling() / 100.0);
    // An interval of 0 is stored as one open frame out of one with no delay, so the total is not
    // 0.
    if (setup.seInterval() != 0) {
        g.seTotal = std::int16_t(setup.seInterval());
        g.seOpen = setup.seSample();
        g.seDelay = setup.seDelay();
    } else {
        g.seTotal = 1, g.seOpen = 1, g.seDelay = 0;
    }
    RmAnalogLayout& a = d.m_analogLayout;
    // An input count of exactly 4 gives four channels; other counts give two.
    a.channelCount = std::int16_t(m_host.AnalogInputCount() == 4 ? 4 : 2);
    a.samplesPerFrame = 20;
    a.sourceColumn = std::int16_t(w);
    a.columnStep = 0;
    a.rowStride = 0;
    a.frameCount = g.frameCount;
    // Depends on the value scale and averaging set above, so the geometry has to be filled first.
    a.rateFactor = std::int16_t(g.valueScale * g.averaging);
    a.unitFlag = 0;
    a.rangeCode = 2;
    a.scaleDivisor = 1;
    a.valueOffset = 0;
    d.m_info.startFrame = 0;
    d.m_info.endFrame = std::uint16_t(g.frameCount - 1);
    d.m_info.displayBase = 128;
    d.m_info.zero = 0;
    std::int32_t ig = 0, wg = 0;
    std::int16_t mg = 0;
    if (m_host.CurrentDataGains(ig, wg, mg)) {
        d.m_info.imageGain = ig;
        d.m_info.waveGain = wg;
        d.m_info.monitorGain = mg;
    }
    // The monitor settings are kept per camera. Index 1 serves the second camera of a pair and a
    // recording with channel 1 alone.
    const int cam = camera == 1 || setup.channel() == 1 ? 1 : 0;
    d.m_info.monitorGain = std::int16_t(image.gain[cam]);
    d.m_info.monitorOffset = image.offset[cam];
}

// Builds the complete set in a local vector and installs it at the end. If an allocation fails, it
// reports, returns 0 and leaves the old slots as they were, while the new data are freed on
// return.
int AcqEngine::CreateAcquisitionData(const std::string& folder, const std::string& prefix, int pages,
                                     int cameras)
{
    // Two cameras ask for both letters, one camera for the letter of its channel. This yields
    // pages x dataPerPage x cameras names, as many as the loop below uses.
    const std::vector<std::string> names =
        AcquisitionNames(prefix, cameras == 2 ? 2 : setup.channel() == 1 ? 1 : 0, pages, dataPerPage);
    // Two slots are reserved per data even with one camera, so camera A keeps the even indices and
    // B the odd ones. With one camera the odd slots stay empty.
    std::vector<Slot> fresh(std::size_t(2 * pages * dataPerPage));
    std::size_t n = 0;
    for (int i = 0; i < pages; ++i)
        for (int j = 0; j < dataPerPage; ++j)
            for (int k = 0; k < cameras; ++k) {
                auto d = std::make_unique<CRmData>(names[n++]);
                FillNewData(*d, folder, names[n - 1], k, j);
                if (!d->AllocateFrames(setup.width(), setup.height(), setup.framesPerPage())) {
                    msg::Report("Error[AQS 0020]: Memory Error for Acquisition data!");
                    return 0;
                }
                try {
                    // The 20 has to match samplesPerFrame in the analog layout. 1000 frames with 4
                    // channels need 80000 samples.
                    d->m_analogData.assign(std::size_t(20) * setup.framesPerPage() *
                                               std::size_t(d->m_analogLayout.channelCount),
                                           0);
                } catch (const std::bad_alloc&) {
                    msg::Report("Error[AQS 0021]: Memory Error for Aux-Data");
                    return 0;
                }
                // Page 1 with dataPerPage 3, j = 2 and camera 1 lands in slot 2 x (3 + 2) + 1 =
                // 11.
                Slot& s = fresh[std::size_t(2 * (i * dataPerPage + j) + k)];
                // The plain pointer is taken before the move, which leaves d empty.
                s.ref = d.get();
                s.owned = std::move(d);
            }
    // Replacing the slots deletes the data they still own, so pointers into the former set are
    // invalid from here on. The combined result made from that set is dropped as well.
    dataSlots = std::move(fresh);
    dualResult = Slot{};
    return 1;
}

// Takes ownership of data and returns a pointer the caller has to own. On success the source is
// deleted and the turned copy returned; on failure the source comes back unchanged, so the caller
// must go on with the returned pointer.
CRmData* AcqEngine::RotateAcquiredData(CRmData* data)
{
    const std::string name = data->m_info.displayName + "_Rotate";
    auto n = std::make_unique<CRmData>(FolderOf(data->GetPath(), true) + name + data->m_extension);
    CopyHeaderRecords(*n, *data);
    n->m_state = DATA_STATE_NEW;
    SetNames(*n, name);
    n->m_info.mappingName = m_host.MakeUniqueMappingName(n->GetPath(), name);
    n->m_extension = data->m_extension;
    // A hook that is not set counts as a failure, and the unfinished copy is freed on return.
    if (!ops.createRotated || !ops.createRotated(*n, *data, 0))
        return data;
    // The header copy does not include the setup and pulse records, so they are added here.
    n->m_aqsSetup = setup;
    n->m_pulseInfo = pulses;
    delete data;
    return n.release();
}

// Follows the ownership rule of RotateAcquiredData: the result replaces the argument, and a
// failure hands the argument back.
CRmData* AcqEngine::FitSecondCameraData(CRmData* data, const DualParams& params)
{
    const std::string name = data->m_info.displayName + "_dualFitting";
    auto n = std::make_unique<CRmData>(FolderOf(data->GetPath(), true) + name + data->m_extension);
    CopyHeaderRecords(*n, *data);
    n->m_state = DATA_STATE_NEW;
    SetNames(*n, name);
    n->m_info.mappingName = m_host.MakeUniqueMappingName(n->GetPath(), name);
    n->m_extension = data->m_extension;
    // The parameters are recorded in the new data under other names: zoomX goes to the distortion
    // field and zoomY to the nonlinearity field.
    n->m_dualMode = params.mode;
    n->m_dualAdjX = params.xShift;
    n->m_dualAdjY = params.yShift;
    n->m_dualDistortion = params.zoomX;
    n->m_dualRotation = params.rotation;
    n->m_dualGain = params.gain;
    n->m_dualNonlin = params.zoomY;
    if (!ops.createFitted || !ops.createFitted(*n, *data, params.ToMerge()))
        return data;
    n->m_aqsSetup = setup;
    n->m_pulseInfo = pulses;
    delete data;
    return n.release();
}

// Stretches the rows by 1.166 into new data and deletes the source after saving it. If allocation
// or resampling fails, the source is returned, neither saved nor deleted.
CRmData* AcqEngine::ResizeHrData(CRmData* data)
{
    std::string name = data->m_info.displayName + "_modify";
    // The cut comes before the count is added, so the shown name can be longer than 74 characters.
    if (name.size() > 74)
        name.resize(74);
    std::string shown = name;
    // With one recording of this title present, "x_modify" becomes "x_modify(1)".
    if (const int count = m_host.CountDataWithTitle(name); count > 0)
        shown += FormatC("(%d)", count);
    const std::string folder = FolderOf(data->GetPath(), false);
    auto n = std::make_unique<CRmData>(folder + "/" + name + data->m_extension);
    CopyHeaderRecords(*n, *data);
    n->m_state = DATA_STATE_DERIVED;
    SetNames(*n, shown);
    n->m_info.mappingName = m_host.MakeUniqueMappingName(n->GetPath(), shown);
    n->m_extension = data->m_extension;
    RmGeometry& g = n->m_geometry;
    // Adding 0.5 rounds to the nearest row: 100 rows give 116.6 and so 117. The factor has to
    // agree with the one passed to resampleFrom below.
    const int h2 = int(g.roiHeight * 1.166 + 0.5);
    g.height = g.roiHeight = std::int16_t(h2);
    g.roiX = g.roiY = 0;
    n->m_info.pointScale = 1;
    if (!n->AllocateFrames(g.width, h2, g.frameCount)) {
        msg::Report("Error[RM 0262]: Create Data Error!");
        return data;
    }
    // The analog samples belong to the time axis, which the stretch of the rows does not touch, so
    // they are copied unchanged.
    try {
        n->m_analogData = data->m_analogData;
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0263]: Create Data Error for Aux-Data");
        return data;
    }
    if (!ops.resampleFrom || ops.resampleFrom(*n, *data, 1.0, 1.166) != 1)
        return data;
    // The save needs the unstretched data, so it has to come before the delete.
    AutoSaveData(*data);
    delete data;
    return n.release();
}

// Saves under the recording's own path with .gsd in place of .dmn. A failure is shown in the
// status bar and gives 0, without refreshing the list or changing file permissions.
int AcqEngine::AutoSaveData(CRmData& data)
{
    std::string saved = ReplaceAll(data.GetPath(), ".dmn", ".gsd");
    // The file the writer writes (a name without ".gsd" gets it).
    const std::string wanted = gsd::DataFilePath(saved);
    if (!data.SaveGsd(saved, 0)) {
        m_host.SetStatusBarText("data save failed! : [ERROR] " + wanted);
        return 0;
    }
    m_host.RefreshMemoryList();
    // Data file and header file are protected as a pair, after the save, because the writer still
    // needs to write them.
    if (readOnly) {
        MakeReadOnly(saved);
        MakeReadOnly(gsd::HeaderFilePath(saved));
    }
    m_host.SetStatusBarText("data saved : " + data.GetPath());
    return 1;
}

// Saves one data per page and camera, the first of each page. Page modes 2 and 3 cover every page,
// other modes the first page alone. Two pages with dataPerPage 3 and two cameras choose the slots
// 0, 1, 6 and 7.
void AcqEngine::SaveAcquiredData(const std::string& folder)
{
    std::string text = "file saved :";
    std::vector<int> chosen;
    const int mode = setup.pageMode();
    if (mode == 2 || mode == 3) {
        for (int i = 0; i < setup.pageCount(); ++i)
            for (int c = 0; c < camerasPerPage; ++c) chosen.push_back(2 * i * dataPerPage + c);
    } else {
        for (int c = 0; c < camerasPerPage; ++c) chosen.push_back(c);
    }
    const bool hidden = sequenceRunning && m_host.SequenceHidesData();
    for (int i : chosen) {
        // The setup may name more pages than there are slots, so indices past the end are skipped.
        if (i >= int(dataSlots.size()))
            continue;
        Slot& slot = dataSlots[std::size_t(i)];
        // Data the slot owns come first. A slot that merely refers to data asks the host whether
        // they still exist before the pointer is used.
        CRmData* d = slot.owned.get();
        if (!d && slot.ref && m_host.DataExists(slot.ref))
            d = slot.ref;
        if (!d)
            continue;
        // Without a folder the file goes beside the recording's own path; otherwise the typed
        // folder is resolved against the data folder and the title becomes the file name.
        std::string path = folder.empty() ? ReplaceAll(d->GetPath(), ".dmn", ".gsd")
                                          : folders::TypedPathIn(folder, DataFolder()) + "/" + d->m_title + ".gsd";
        // A sequence's folder is the user's: its file never replaces a
        // recording that is open (VIEW 0188).
        const int ok = exporting::PairRefused(path) ? 0 : d->SaveGsd(path, 1);
        // In a sequence that hides its data, the status text grows by one path per file.
        if (hidden) {
            text += " " + path;
            m_host.SetStatusBarText(text);
            // Only what was saved is deleted.
            if (ok && slot.owned) {
                // The reference points at the object just deleted, so it has to be cleared with
                // it.
                slot.owned.reset();
                slot.ref = nullptr;
            }
        }
    }
}

// Writes the monitor picture at the size of the box on screen. An empty picture or a box without
// area is reported and gives 0 before anything is stretched.
int AcqEngine::SaveMonitorImageBmp(const std::string& path, int boxWidth, int boxHeight)
{
    if (image.bitmap.Empty() || boxWidth <= 0 || boxHeight <= 0) {
        msg::Report("Error[AQS 0030]:bitmap Copy Failed!");
        return 0;
    }
    const DibBuffer out = image.bitmap.StretchNearest(boxWidth, boxHeight);
    // The reason is the writer's own (a read-only file: permission denied).
    if (const std::string reason = imagefile::SaveBytes(out.EncodeBmp(), path); !reason.empty()) {
        msg::Report("Error[AQS 0031]: Save image failed:\n" + reason);
        return 0;
    }
    return 1;
}

namespace {
std::unique_ptr<CRmData> MonitorDummy(const AqsSetup& s, const AqsPulseInfo& p, AcqHost& host)
{
    auto d = std::make_unique<CRmData>(std::string("SaveDummy"));
    d->m_extension = ".dmn";
    d->m_info.mappingName = host.MakeUniqueMappingName("SaveDummy", "SaveDummy");
    d->m_state = DATA_STATE_NEW;
    d->m_aqsSetup = s;
    d->m_pulseInfo = p;
    RmGeometry& g = d->m_geometry;
    const int w = s.width(), h = s.height();
    g.width = std::int16_t(w);
    g.height = std::int16_t(h);
    // The same borders as in FillNewData, but the host's full mode is not consulted here.
    if ((s.cameraType() & 0xFF) == 2)
        g.roiX = 4, g.roiY = 0, g.roiWidth = std::int16_t(w - 4), g.roiHeight = std::int16_t(h);
    else
        g.roiX = 5, g.roiY = 2, g.roiWidth = std::int16_t(w - 8), g.roiHeight = std::int16_t(h - 4);
    g.origRoiWidth = g.roiWidth;
    g.origRoiHeight = g.roiHeight;
    g.frameCount = g.origFrameCount = 5;
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = float(s.sampling() / 100.0);
    d->m_analogLayout.channelCount = 0;
    if (!d->AllocateFrames(w, h, 5)) {
        msg::Report("Error[AQS 0020]: Memory Error for Acquisition data!");
        return nullptr;
    }
    std::fill_n(d->m_frames, std::size_t(w) * std::size_t(h) * 5, std::int16_t(0));
    return d;
}
}  // namespace

int AcqEngine::SaveMonitorImageGsd(const std::string& path)
{
    auto d = MonitorDummy(setup, pulses, m_host);
    if (!d)
        return 1;
    // The live buffer has to hold at least width x height values of the current setup.
    std::copy_n(image.live[0].begin(), std::size_t(setup.width()) * std::size_t(setup.height()), d->m_background);
    std::string p = path;
    d->SaveGsd(p, 1);
    return 1;
}

int AcqEngine::SaveMonitorImagesGsdDual(const std::string& pathA, const std::string& pathB)
{
    auto d = MonitorDummy(setup, pulses, m_host);
    if (!d)
        return 1;
    const std::size_t n = std::size_t(setup.width()) * std::size_t(setup.height());
    std::copy_n(image.live[0].begin(), n, d->m_background);
    std::string a = pathA;
    d->SaveGsd(a, 1);
    std::copy_n(image.live[1].begin(), n, d->m_background);
    std::string b = pathB;
    d->SaveGsd(b, 1);
    return 1;
}

// The extension chooses the writer and is compared with case, so "x.BMP" ends in the message that
// nothing was saved. A .gsd with two cameras becomes a pair: "x.gsd" gives "x_A.gsd" and
// "x_B.gsd".
void AcqEngine::SaveMonitorImage(const std::string& path, int boxWidth, int boxHeight)
{
    const auto dot = path.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "bmp") {
        if (SaveMonitorImageBmp(path, boxWidth, boxHeight))
            m_host.SetStatusBarText("file saved : " + path);
    } else if (ext == "gsd" && setup.channel() == 2) {
        // Only the file name's own ".gsd" takes the camera's mark; a ".gsd"
        // in a folder name stays.
        const std::string stem = path.substr(0, dot);
        const std::string a = stem + "_A.gsd";
        const std::string b = stem + "_B.gsd";
        SaveMonitorImagesGsdDual(a, b);
        m_host.SetStatusBarText("file saved : " + a + "&&" + b);
    } else if (ext == "gsd") {
        SaveMonitorImageGsd(path);
        m_host.SetStatusBarText("file saved : " + path);
    } else {
        // Only the two kinds above are written; the user is told so rather
        // than left to look for a file that never came.
        m_host.SetStatusBarText("file not saved (only .bmp and .gsd) : " + path);
    }
}

// Combines the pair in slots 2 x l and 2 x l + 1 into a new derived recording. It gives 0 when no
// combination mode is set or half of the pair is missing, and an earlier dualResult stays in place
// unless the new one succeeds.
int AcqEngine::CreateDualResult(int l)
{
    if (dualMode != 1 && dualMode != 2)
        return 0;
    CRmData* a = SlotData(2 * l);
    CRmData* b = SlotData(2 * l + 1);
    if (!a || !b)
        return 0;
    const std::string& title = a->m_title;
    // The name is cut at the last "A", the camera letter. "xA2" with l = 1 becomes "x", then
    // "xA-B" and, with the page number put back, "xA-B2".
    const auto lastA = title.rfind('A');
    std::string name = lastA == std::string::npos ? title : title.substr(0, lastA);
    if (dualMode == 1) {
        // The mode is also written to the shared parameters, from which it is copied into the
        // result below. A negative gain turns the difference into a sum, since createAddSub
        // receives the gain with its sign reversed.
        dual.mode = 1;
        name += dual.gain < 0 ? "A+B" : "A-B";
    } else {
        dual.mode = 2;
        name += "A(div)B";
    }
    if (l > 0)
        name += FormatC("%d", l + 1);
    if (const int n = m_host.CountDataWithTitle(name); n > 0)
        name += FormatC("(%d)", n);
    // The combination lies beside its two halves, in camera A's folder.
    auto r = std::make_unique<CRmData>(FolderOf(a->GetPath(), true) + name + ".dmn");
    CopyHeaderRecords(*r, *a);
    SetNames(*r, name);
    r->m_info.mappingName = m_host.MakeUniqueMappingName(r->GetPath(), name);
    r->m_extension = ".dmn";
    r->m_state = DATA_STATE_DERIVED;
    r->m_aqsSetup = setup;
    r->m_pulseInfo = pulses;
    r->m_dualMode = dual.mode;
    r->m_dualAdjX = dual.xShift;
    r->m_dualAdjY = dual.yShift;
    r->m_dualDistortion = dual.zoomX;
    r->m_dualRotation = dual.rotation;
    r->m_dualGain = dual.gain;
    r->m_dualNonlin = dual.zoomY;
    double xs = dual.xShift, ys = dual.yShift;
    // For a vertical image the two shifts change places: xShift 3 and yShift 5 give xs = -5 and ys
    // = 3, so the transform below starts with 5 and 3.
    if (image.vertical) {
        xs = -dual.yShift;
        ys = dual.xShift;
    }
    double t[5] = {-xs, ys, -dual.rotation, dual.zoomX, dual.zoomY};
    // With fitting on, B is combined without shift, rotation or zoom; FitSecondCameraData is the
    // step that applies these parameters to the data itself.
    if (fitting) {
        t[0] = t[1] = t[2] = 0;
        t[3] = t[4] = 1;
    }
    // A zoom of 0 or not a number cannot be sampled.
    const bool zoomOk = std::isfinite(t[3]) && std::isfinite(t[4]) && t[3] != 0 && t[4] != 0;
    // Stays 0 for an unusable zoom, an unset hook or a failed calculation, so these cases share
    // one message and the new data are freed.
    int ok = 0;
    if (zoomOk) {
        if (dualMode == 1 && ops.createAddSub)
            ok = ops.createAddSub(*r, -dual.gain, *a, *b, t[0], t[1], t[2], t[3], t[4]);
        else if (dualMode == 2 && ops.createDivision)
            ok = ops.createDivision(*r, dual.gain, *a, *b, t[0], t[1], t[2], t[3], t[4]);
    }
    if (!ok) {
        msg::Report("Error[AQS 0032]: can not create calculation data!");
        return 0;
    }
    // The pointer is read before the move empties r.
    dualResult.ref = r.get();
    dualResult.owned = std::move(r);
    return 1;
}

// Success needs both the write and the commit; a failure of either is reported with the path and
// gives false.
bool SaveDualAdjustFile(const std::string& path, const DualParams& params)
{
    const std::vector<std::uint8_t> bytes = params.Pack();
    platform::AtomicFile file(path);
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        msg::Report("Error[AQS 0090]: can not file open! " + path);
        return false;
    }
    return true;
}

// The parameters are assigned after the read and the length check, so a failed load leaves the
// caller's values untouched.
bool LoadDualAdjustFile(const std::string& path, DualParams& params)
{
    // One byte past the block tells a longer file without reading it whole.
    const auto read = RawFile::ReadHead(path, 57);
    if (!read) {
        msg::Report("Error[AQS 0090]: can not file open! " + path);
        return false;
    }
    const std::vector<std::uint8_t>& bytes = *read;
    // A longer file is not an adjustment file. A shorter one is read over the
    // block as it stands: it changes only its own first bytes.
    if (bytes.size() > 56) {
        msg::Report("Error[AQS 0090]: can not file open! " + path);
        return false;
    }
    // The current values serve as the base, so fields beyond the end of a short file keep them.
    params = DualParams::Unpack(bytes, params);
    return true;
}
