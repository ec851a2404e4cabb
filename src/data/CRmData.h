// One measurement in memory: signed 16-bit frames in a named shared frame
// store, a background image, analog channels, the three fixed records and the
// objects through which it is shown on the canvas.
//
// The operations are implemented in several files:
//   CRmData.cpp          constructors, destructor, defaults, accessors
//   CRmDataFrameStore.cpp  AllocateFrames and the release of the store
//   CRmDataGsd.cpp       Load dispatch, .gsd/.gsh reading and saving
//   CRmDataSarnex.cpp    Sarnex recordings (.rsh/.rsd/.rsm)
//   CRmDataHolvex.cpp    HX01 (.dml/.dmh), older HX02 (.dmm)
//   CRmDataZiziruze.cpp  Ziziruze (.frm/.afm)
//   CRmDataTiff.cpp, CRmDataAvi.cpp   TIFF/LSM stacks and AVI movies
//   (each reader's own file in data/ decodes; these adapt it to the store)
//   CRmDataHeader.cpp    header text of every format
//   CRmDataCanvas.cpp    images, waves and drawing on the canvas
#pragma once

#include "data/ColorTable.h"
#include "data/FrameCopy.h"
#include "data/RmRecords.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRmImg;
class CRmWave;
class CRmColBar;
class CDlgMerge;
class CDlgFFT;
class CDlgAutocorrelation;
class QImage;
class QPainter;  // canvas section
class QWidget;   // canvas section
struct CanvasBlockContext;
namespace platform {
class SharedSection;
}
namespace rec {
class ByteReader;
class ByteWriter;
}

// Deletes the canvas objects and windows a measurement owns. The data library
// knows only their names: where such a class is defined, its file installs
// how one is deleted (InstallRmOwnedDeleter), before any object of it exists.
struct RmOwnedDeleter {
    void operator()(CRmImg* p) const;
    void operator()(CRmWave* p) const;
    void operator()(CRmColBar* p) const;
    void operator()(CDlgMerge* p) const;
    void operator()(CDlgFFT* p) const;
    void operator()(CDlgAutocorrelation* p) const;
    void operator()(QImage* p) const;
};

template <typename T>
using RmOwned = std::unique_ptr<T, RmOwnedDeleter>;

template <typename T>
struct RmOwnedDestroy {
    static inline void (*fn)(T*) = nullptr;
};
// In the file that defines T:
//     namespace { const bool kOwned = InstallRmOwnedDeleter<T>(); }
template <typename T>
bool InstallRmOwnedDeleter()
{
    RmOwnedDestroy<T>::fn = [](T* p) { delete p; };
    return true;
}

// What the data library asks of a measurement's canvas side, installed by the
// canvas library (canvas/CRmDataCanvas.cpp) before any measurement exists. A
// program that links the data library alone has no canvas side: its
// measurements get no colour bar and hold no images or waves.
struct RmCanvasSide {
    // The colour bar every new measurement gets.
    RmOwned<CRmColBar> (*makeColorBar)(const ColorTable& palette, QPoint position) = nullptr;
    // Images and waves follow a new frame store or size (RebindImages, RebindWaves).
    void (*rebind)(CRmData& data) = nullptr;
    // Images, colour bar and waves follow changed frame values (UpdateImages,
    // then every wave's Compute).
    void (*refresh)(CRmData& data) = nullptr;
};
void SetRmCanvasSide(const RmCanvasSide& side);

class CRmData {
public:
    // ---- construction (CRmData.cpp) ----
    CRmData();
    explicit CRmData(const std::string& path);
    CRmData(const std::string& path, std::int32_t monitorGain, std::int32_t imageGain,
            std::int32_t waveGain, std::int32_t frame, std::int32_t imageOffset,
            std::int32_t waveOffset);
    virtual ~CRmData();
    CRmData(const CRmData&) = delete;
    CRmData& operator=(const CRmData&) = delete;

    void SetDefaultInfo();
    void ResetDisplaySettings();
    void ValidateDisplaySettings();
    void ResetMergeParams();
    void ResetDriftSettings();
    void CopyAppPalette();

    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    // Marks this measurement as made from `source`: m_sourcePath := the
    // source's path, m_sourceFile := the recording behind it.
    void SetSource(const CRmData& source);
    // The recording behind this measurement: its own file when it was read
    // from or saved to it, else its m_sourceFile (the m_sourceFile of a
    // measurement made from this one).
    const std::string& RecordingBehind() const;
    std::string GetName() const { return m_info.displayName; }
    std::int32_t GetZoom() const { return m_info.zoom; }
    std::int32_t GetFirstFrame() const { return 0; }
    std::int32_t GetFrameCount() const { return m_geometry.frameCount; }
    bool IsWaveLineBold() const { return m_waveLineWidth != 0; }
    bool IsSizeModified() const;
    bool IsCroppedCameraSize() const;
    void ApplyCameraDefaultGains(std::int32_t camera);

    // ---- frame store (CRmDataFrameStore.cpp) ----
    // 1 = both sections exist and are mapped; 0 = failed (message shown,
    // nothing left allocated). Uses m_info.mappingName.
    std::int32_t AllocateFrames(std::int32_t width, std::int32_t height, std::int32_t frameCount);
    // Unmaps and closes the background, then the frames; m_frames := null.
    void ReleaseFrames();
    bool HasFrameStore() const { return m_frames != nullptr; }

    // ---- loading and saving (CRmDataGsd.cpp) ----
    std::int32_t Load(std::int32_t cameraIndex);
    std::int32_t ReadGsdFile();
    std::int32_t ReadGsdFileThinned(std::int32_t start, std::int32_t end, std::int32_t step);
    // Each writer returns 1 when both the .gsd and the .gsh were written, 0
    // when not (the old files then stay as they were).
    std::int32_t SaveGsd(std::string& path, std::int32_t showMessages);
    std::int32_t SaveOriginalGsd(const std::string& path);
    std::int32_t SaveGsdFrameRange(const std::string& path);
    // `written` (when given) takes the full path of the .gsd written, as
    // SaveGsd gives it back.
    std::int32_t SaveGsdPadded(const std::string& path, std::int32_t realWidth,
                               std::int32_t paddedWidth, std::string* written = nullptr);

    // ---- camera recordings: Sarnex (CRmDataSarnex.cpp, data/SarnexReader.h) ----
    // Header, reference and frames of a .rsh recording. -1: header not
    // opened or frame store not allocated; 1: camera 0 of a dual-camera
    // recording; 0 otherwise. hx05Marker := 1 when the header is an HX05 one.
    std::int32_t ReadRshFile(std::int32_t cameraIndex, std::int32_t& hx05Marker);
    // Re-reads the parsed recording keeping every step-th frame of start..end.
    std::int32_t ReadRshFileThinned(std::int32_t cameraIndex, std::int32_t start, std::int32_t end,
                                    std::int32_t step);
    // Analog channels carried in the frame columns: 1 = done, 0 = out of memory.
    std::int32_t ExtractSarnexAnalog();
    std::int32_t ExtractSarnexAnalog4();

    // ---- camera recordings: HX01, older HX02 (CRmDataHolvex.cpp, data/HolvexReader.h),
    //      Ziziruze (CRmDataZiziruze.cpp, data/ZiziruzeReader.h) ----
    // 1 = read, 0 = failed (message shown).
    std::int32_t ReadHolvex01File();
    std::int32_t ReadDmmFile();
    std::int32_t ReadFrmFile();
    std::int32_t ReadAfmFile();
    std::int32_t ExtractHx01Analog();
    std::int32_t ExtractHx02PrevAnalog();
    // ---- end of camera recordings ----

    // ---- other formats (their own files) ----
    std::int32_t ReadTiffFile();
    std::int32_t ReadAviFile();

    // ---- image resampling (CRmDataResample.cpp) ----
    // Bilinear resampling of a ROI about its centre into a region of another
    // size; every routine writes the background and each frame the same way.
    // Samples of the source outside its usable part give 0 (or repeat the
    // edge: Stretch). All return 1.
    //
    // From another measurement's ROI into this store (region at the image
    // origin, this ROI's size, this width as stride), frames 0 .. the smaller
    // of both frame counts - 1.
    std::int32_t ResampleFrom(const CRmData& source, float sx, float sy);
    // This background only, inside this ROI, from the source's background
    // read as unsigned samples (scales from the two ROI sizes).
    void ResampleBackImageFrom(const CRmData& source);
    // The canvas objects follow a new frame store or size (nothing without a
    // canvas side).
    void RebindCanvasObjects();
    // The canvas objects follow changed frame values (nothing without the canvas).
    void RefreshCanvasObjects();

    // In-place size change: `background` and `frames` hold the old image (the
    // records still describe it); the result goes to dstBackground/dstFrames,
    // tw x th pixels each, region at the origin. Replicate needs tw >= ROI
    // width and th >= ROI height.
    std::int32_t StretchFromBuffers(std::int32_t tw, std::int32_t th, const std::int16_t* background,
                                    const std::int16_t* frames, float sx, float sy,
                                    std::int16_t* dstBackground, std::int16_t* dstFrames) const;
    std::int32_t FitFromBuffers(std::int32_t tw, std::int32_t th, const std::int16_t* background,
                                const std::int16_t* frames, float sx, float sy,
                                std::int16_t* dstBackground, std::int16_t* dstFrames) const;
    std::int32_t ReplicateFromBuffers(std::int32_t tw, std::int32_t th,
                                      const std::int16_t* background, const std::int16_t* frames,
                                      std::int16_t* dstBackground, std::int16_t* dstFrames) const;
    // A new measurement of this ROI size from the source by the resampling
    // mode of this size-change record (scaling, inscription, circumscribing;
    // replicate writes nothing).
    std::int32_t ResampleByMode(const CRmData& source);
    std::int32_t ResampleStretch(const CRmData& source);
    std::int32_t ResampleInscribe(const CRmData& source);
    std::int32_t ResampleCircumscribe(const CRmData& source);

    // ---- size and time change (CRmDataSizeChange.cpp) ----
    // In place, by m_resizeSettings. Each returns 1 when done or when nothing
    // was to be done, 0 after its message. A failure leaves the measurement as
    // it was: the new store is made under a fresh mapping name and the old one
    // is released only after success.
    std::int32_t ApplyImageSizeChange();
    std::int32_t ApplyFrameTimeChange();
    // ApplyImageSizeChange, then ApplyFrameTimeChange; run last by Load.
    std::int32_t ApplySavedSizeChange();
    // The refusal of a size, frame count or sampling time that cannot be used.
    static const char* const kSizeChangeRefusal;

    // ---- header text (CRmDataHeader.cpp) ----
    // 1 = lines produced (or the format has none), 0 = the header cannot be
    // read (its message was shown, except for .gsd and .dmn).
    std::int32_t GetHeaderText(std::vector<std::string>& lines);
    std::int32_t GetRshHeaderText(std::vector<std::string>& lines);
    std::int32_t GetDmlHeaderText(std::vector<std::string>& lines);
    std::int32_t GetGsdHeaderText(std::vector<std::string>& lines);
    std::int32_t GetAcquisitionHeaderText(std::vector<std::string>& lines);
    std::int32_t GetDmmHeaderText(std::vector<std::string>& lines);
    std::int32_t GetDmnHeaderText(std::vector<std::string>& lines);
    std::int32_t GetFrmHeaderText(std::vector<std::string>& lines);
    std::int32_t GetAviHeaderText(std::vector<std::string>& lines);
    void ReadSeModeFromGsh();
    // The 3D base of a loaded or received measurement: 0 (and the switch
    // exactly 1) when the info block's unsigned-display switch is set, else 128.
    void SettleDisplayBase();
    static std::int32_t ParseNumberList(const std::string& text, float values[4]);

    // ---- stimulus channel (CRmDataPulse.cpp) ----
    // Fills `out` from the "CH1:", "CH2:", "Delayed stimulation:" and
    // "Delay set frm:" lines of a header text; returns 1.
    static std::int32_t ParsePulseInfo(const std::vector<std::string>& lines, AqsPulseInfo& out);

    // ==== on the canvas (CRmDataCanvas.cpp) =================================
    // The measurement makes, places, updates, draws and deletes its images,
    // waves and colour bar. Rectangles have exclusive right and bottom edges:
    // QRect(l, t, r - l, b - t).

    // Wave creators: the new wave is placed (40 px right of the main image,
    // or 100 px below the last wave), given the line width and computed.
    // A point outside the region becomes (1, 1).
    CRmWave* AddPointWave(QPoint point);
    CRmWave* AddAnalogWave(std::int32_t channel);
    // A region wave; any point outside the region makes it AddPointWave((1, 1)).
    CRmWave* AddRegionWave(const std::vector<QPoint>& points, std::int32_t shape);
    CRmWave* AddStimulationWave(std::int32_t stimBits);
    CRmWave* AddPulseInfoWave(std::int32_t channel, const AqsPulseInfo& pulseInfo);
    CRmWave* AddAdcWave(std::int16_t channel);
    CRmWave* AddOverThresholdWave();
    void DeleteAllWaves();
    // Nothing when the wave is not one of this measurement's.
    void DeleteWave(CRmWave* wave);
    // Every wave computed again; the first optical wave sets the wave gain
    // from its vertical scale; the colour bar follows.
    void RecomputeWaves();
    // false at the first wave that cannot take the new size.
    bool RebindWaves();
    void SetWaveColor(std::uint32_t color);
    void SetWaveLineWidth(std::int16_t width);
    void UpdateWaveRegions();

    // Images: image k (1-based) shows frame cursor k; at most eight.
    void AddImage();
    void DeleteSubImages();
    // The former 1-based number of the image, or -1 (main image, or not ours).
    std::int32_t DeleteImage(CRmImg* image);
    void UpdateImages();
    void RebindImages();
    void SyncImagesToCursors();
    void SetCurrentFrame(std::int32_t frame);
    void SetFrameRange(std::int32_t start, std::int32_t end);
    void ApplyColorTable();
    // Draws the main image at another position (an analysis window's preview).
    void DrawImageAt(QPainter& dc, QPoint position, std::int32_t stripe);
    CRmImg* GetMainImage() const { return m_images.empty() ? nullptr : m_images.front().get(); }

    // Stripe markers of the main image (neutral answers without one).
    QRect GetStripeHandleRect(std::int32_t stripe, std::int32_t segment, std::int32_t handle) const;
    void SetStripePoint(std::int32_t stripe, std::int32_t segment, QPoint point,
                        std::int32_t handle);
    QPoint GetStripeEndPoint(std::int32_t stripe, std::int32_t index) const;
    QPoint GetStripeCurvePoint(std::int32_t stripe, std::int32_t segment, std::int32_t index) const;
    void SetStripeShape(std::int32_t stripe, std::int32_t mode);
    std::int32_t GetStripeShape(std::int32_t stripe) const;

    // Position and size. The zoomed length of L is L x zoom for a zoom of 0
    // or more and L / -zoom for a reduction.
    void SetPosition(QPoint position, bool round);
    QPoint GetPosition();
    QRect GetImageRect() const;
    // The rectangle everything of the measurement covers, the title measured
    // in dc's device.
    QRect GetBoundingRect(QPainter& dc) const;
    // Title, images, waves (the selected one last, highlighted), colour bar
    // and region pixels.
    void Draw(QPainter& dc, CRmWave* selectedWave);
    static std::int32_t ZoomedLength(std::int32_t length, std::int32_t zoom);
    // Fits the images into a preview area (analysis windows) and back.
    void FitZoomToWindow(std::int32_t width, std::int32_t height);
    void RestoreZoom();

    // The colour-table editors' preview image.
    void CreatePreviewImage();
    void DeletePreviewImage();
    void DrawPreviewImage(QPainter& dc);

    // Merge window (data/MergeWindowLinks.h connects the window class).
    void OpenMergeWindow(QWidget* view);
    void CloseMerge();
    void ApplyMergeParams();

    // Control page buttons "z" and "auto".
    std::int32_t ComputeAutoImageOffset() const;
    void ComputeAutoMonitorGain(float& gain, std::int32_t& offset) const;

    // The measurement's block in a canvas file and its tail
    // (canvas/CRmDataCanvasBlock.cpp, layout in data/CanvasBlock.h). The writer
    // returns false, writing nothing, when the data-file path does not fit the
    // block (256 bytes or more). The reader is called on a fresh measurement
    // that the canvas has already appended: it checks the block, finds the
    // data file (asking for it when it has moved), loads it, restores display
    // and processing state, replays the stored history and rebuilds images,
    // waves and colour bar; false on any failure (the caller deletes it).
    bool WriteCanvasBlock(rec::ByteWriter& out);
    bool ReadCanvasBlock(rec::ByteReader& in, const CanvasBlockContext& context);
    // ==== end of on the canvas ==============================================

    // ==== processing history, undo and in-place steps =======================
    // Defined in the processing library (src/processing: CRmDataHistory.cpp,
    // CRmDataErase.cpp, CRmDataTemporal.cpp); a caller links qv_processing.
    // An in-place step checks its input and allocates what it needs first,
    // then takes the undo or original copy (SaveUndoCopy), then changes the
    // frames; a refused step changes nothing, copies included.
    void AddHistoryNumbers(std::int32_t type, float param1, float param2);
    void AddHistoryText(std::int32_t type, float param1, const std::string& text);
    void AddHistory(std::int32_t type, float param1, float param2, const std::string& text);
    // Removes the tail entry and undoes what its step kept in the display
    // block (Fmax of the dF/F steps).
    void RemoveLastHistory();
    // Every entry, the Fmax field, the reference-map flag, the erase map and
    // the undo copy go.
    void ClearHistory();
    // The undo copy (history not empty) or the original copy (first step; none
    // for unchanged file data); a short memory shows its message and the step
    // runs without that copy.
    void SaveUndoCopy();
    // Puts the undo copy back (and the erase map after "Erased partially").
    void RestoreUndo();
    // Puts the unprocessed frames back: the original copy, or the data file
    // read again. 1 = done; 0 = refused with its message, nothing changed.
    std::int32_t RestoreOriginal();
    bool HasUndoCopy() const { return !m_undoFrames.empty(); }
    bool HasOriginalCopy() const { return !m_originalFrames.empty(); }

    // Erase map (region pixels, 1 = erased).
    void ClearEraseMap();
    // Arms the copies: the first block that erases a pixel takes the undo copy
    // and the erase map's copy, so a mode that erased nothing changes nothing.
    void BeginEraseMode();
    // Erases the block at a region pixel (side by the zoom); the number of
    // pixels newly erased.
    std::int32_t EraseBlock(QPoint pixel);
    std::int32_t HasErasedPixels() const;
    void ApplyEraseMap();

    // dF/F, inverse and temporal filters. Those returning int: 1 done, 0
    // refused or out of memory (message shown, nothing changed).
    void ComputeDfOverFmax(float percent);
    void ComputeDfOverFsp(float percent, std::int32_t fsp);
    void InvertFrames();
    std::int32_t HighPassFilter(float parameter);
    std::int32_t LowPassFilter(float parameter);
    std::int32_t SubtractRangeMin(std::int32_t start, std::int32_t end);
    std::int32_t SubtractRangeMax(std::int32_t start, std::int32_t end);
    std::int32_t Differentiate(std::int32_t halfWidth);
    std::int32_t InterpolateFrames(std::int32_t start, std::int32_t end);
    // Fixed-pattern-noise removal over blocks: takes the undo copy and
    // changes no pixel (what it should compute is not settled); 1.
    std::int32_t RemoveFpn(std::int32_t blockWidth, std::int32_t blockHeight);
    // Spatial box filter of every frame's region (kernel size 3, 5, 7 or 9,
    // truncated; any other size changes nothing): takes the undo copy, then
    // filters in place; records no history (CRmDataSpatial.cpp).
    void SpatialFilter(float kernelSize);
    // ==== end of processing =================================================

    // ---- members, in declaration order ----
    RmOwned<CDlgMerge> m_mergeWindow;
    std::string m_backgroundPicturePath;
    RmOwned<QImage> m_vibrationBitmap;
    std::int32_t m_vibrationLength = 0;
    std::array<std::int16_t, 8192> m_vibrationWave{};
    std::array<QPoint, 5> m_referencePoints{};
    std::array<double, 10> m_driftCoefficients{};
    std::int32_t m_driftDegree = 0;
    std::int32_t m_baselineFrame = 0;
    std::int32_t m_driftMethod = 0;
    std::int32_t m_isDifferenceData = 0;
    std::int32_t m_isFpnMode = 0;
    std::vector<std::int32_t> m_referenceMap;  // empty = none
    std::vector<std::int32_t> m_eraseMap;      // empty = none
    std::vector<std::int32_t> m_eraseMapUndo;  // empty = none
    std::int32_t m_hasReferenceMap = 0;
    RmOwned<CRmImg> m_previewImage;
    RmOwned<CDlgFFT> m_fftWindow;
    RmOwned<CDlgAutocorrelation> m_autocorrelationWindow;
    std::int32_t m_savedZoom = 0;
    RmOwned<CRmColBar> m_colorBar;
    std::string m_rsmName;
    std::string m_path;
    std::string m_extension;
    std::string m_title;
    std::vector<RmOwned<CRmWave>> m_waves;
    std::vector<RmOwned<CRmImg>> m_images;
    std::vector<std::unique_ptr<RmHistoryEntry>> m_history;
    std::vector<std::string> m_rsdFiles;
    std::int32_t m_cameraIndex = 0;
    std::int32_t m_hx05Format = 0;
    RmInfoBlock m_info;
    std::int16_t m_dualMode = 0;
    // The six bytes that share the dual mode's 8-byte slot in a canvas block:
    // they mean nothing to this program but travel with the mode, so a canvas
    // read and written again keeps them.
    std::array<std::uint8_t, 6> m_dualModeSlot{};
    double m_dualAdjX = 0, m_dualAdjY = 0, m_dualDistortion = 0, m_dualRotation = 0, m_dualGain = 0,
           m_dualNonlin = 0;
    RmAnalogLayout m_analogLayout;
    RmGeometry m_geometry;
    RmResizeSettings m_resizeSettings;
    // Work area of one canvas block; allocated only while a block is written or read.
    std::vector<std::uint8_t> m_canvasWork;
    QPoint m_position{0, 0};
    std::unique_ptr<platform::SharedSection> m_frameMapping;
    std::unique_ptr<platform::SharedSection> m_backgroundMapping;
    std::int16_t* m_frames = nullptr;  // null while no store exists
    std::int16_t* m_background = nullptr;
    ColorTable m_palette;
    std::vector<std::int16_t> m_analogData;      // empty = none
    rm::FrameCopy m_undoFrames;      // empty = none
    rm::FrameCopy m_originalFrames;  // empty = none
    std::int32_t m_undoValid = 0;
    std::int32_t m_eraseCopyArmed = 0;  // BeginEraseMode until the first erased block
    std::int32_t m_limit2048 = 0;
    std::string m_sourcePath;
    // The file the frames of the measurement this one was made from were
    // read from (empty: none): the source's own file when it was read or
    // saved, else that source's own m_sourceFile. A made measurement's path
    // is a name the program makes up; this is the recording behind it.
    std::string m_sourceFile;
    // Every file a reader opened for the recording behind this measurement
    // (a Sarnex header with its reference file and every data file it lists,
    // a Ziziruze frame file and its reference file, a header text beside its
    // data file, an AVI's information file ...): all of them are the
    // recording's files, which no write replaces while it is open. Filled by
    // Load; a measurement made from another (SetSource) takes the source's.
    std::vector<std::string> m_recordingFiles;
    std::uint32_t m_frameBytes = 0;
    std::int32_t m_state = DATA_STATE_NEW;
    AqsSetup m_aqsSetup;
    AqsPulseInfo m_pulseInfo;
    SarnexAcqInfo m_sarnexAcqInfo;
    Hx05AcqHeader m_hx05AcqHeader;
    Hx05PulseHeader m_hx05PulseHeader;
    std::int16_t m_waveLineWidth = 0;
    std::int32_t m_selected = 0;
};
