/*
 * Builds a new measurement that keeps one recording's frames and analog data but takes its
 * background from another. The plain path hands CreateRefImageData to RunDerivation. The camera
 * path first brings both recordings to whole frames, either by widening their ROI for a while or
 * by building padded copies, then checks the size ratio, creates the result and cuts its ROI back
 * to the camera margins. CreateRefImageData serves both paths and expects `made` to carry its
 * geometry already, since it allocates from it.
 */
#include "derive/RefImage.h"

#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/CreatorSupport.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "view/DataNaming.h"

#include <algorithm>
#include <cstring>

namespace derive {
namespace {

using namespace detail;

constexpr MemoryTexts kRefTexts{"Error[RM 0351]:Memory Error!",
                                "Error[RM 0352]:Memory Error for Aux-Data"};
constexpr MemoryTexts kFullFrameTexts{"Error[RM 0353]:Memory Error!",
                                      "Error[RM 0354]:Memory Error for Aux-Data"};
constexpr const char* kCannotChange = "Error[VIEW 0179]: can not change ref image";

// Frames that are really held: the smaller of the stated count and the whole images in the store,
// at 2 bytes a sample. For 96 x 64 pixels a store of 1000000 bytes holds 1000000 / 2 / 6144 = 81.
// An empty image returns early, before the division.
std::int32_t StoredFrames(const CRmData& d)
{
    const std::size_t image = ImageSize(d.m_geometry);
    if (image == 0)
        return 0;
    return std::int32_t(std::min<std::size_t>(d.m_geometry.frameCount, d.m_frameBytes / 2 / image));
}

// The ROI set to the whole frame for the time of the substitution, and given
// back after.
class WholeFrameRoi {
public:
    // Changes the measurement itself, not a copy, so `d` must outlive this object. The destructor
    // gives back just the four ROI fields, and copying is barred so that one object does the
    // restoring.
    explicit WholeFrameRoi(CRmData& d) : m_data(d), m_saved(d.m_geometry)
    {
        RmGeometry& g = d.m_geometry;
        g.roiX = g.roiY = 0;
        g.roiWidth = g.width;
        g.roiHeight = g.height;
    }
    ~WholeFrameRoi()
    {
        RmGeometry& g = m_data.m_geometry;
        g.roiX = m_saved.roiX;
        g.roiY = m_saved.roiY;
        g.roiWidth = m_saved.roiWidth;
        g.roiHeight = m_saved.roiHeight;
    }
    WholeFrameRoi(const WholeFrameRoi&) = delete;
    WholeFrameRoi& operator=(const WholeFrameRoi&) = delete;

private:
    CRmData& m_data;
    RmGeometry m_saved;
};

}  // namespace

std::int32_t MakeFullFrameCopy(CRmData& copy, const CRmData& source,
                               const std::string& mappingName)
{
    copy.m_geometry = source.m_geometry;
    copy.m_info = source.m_info;
    copy.m_analogLayout = source.m_analogLayout;
    // Must follow the copy of m_info, which would otherwise leave the source's own mapping name
    // here.
    copy.m_info.mappingName = mappingName;
    const RmGeometry& s = source.m_geometry;
    // A source of 184 x 124 has k = 3 and gets a frame of 192 x 128; there 184 + 5 and 124 + 2
    // both fit.
    const std::int32_t k = s.width / 48;
    RmGeometry& g = copy.m_geometry;
    g.width = std::int16_t((k + 1) * 48);
    g.height = std::int16_t((k + 1) * 32);
    g.roiX = g.roiY = 0;
    g.roiWidth = g.width;
    g.roiHeight = g.height;
    // The 5 and 2 are the left and top margins used by the paste below. A source that is too large
    // is refused here, before anything is allocated or written past a row; the geometry of `copy`
    // has been changed by then.
    if (!HasStore(source) || s.width + 5 > g.width || s.height + 2 > g.height) {
        msg::Report(kCannotChange);
        return 0;
    }
    if (!Allocate(copy, g.frameCount, copy.m_analogLayout.frameCount, kFullFrameTexts))
        return 0;
    const std::size_t W = std::size_t(g.width), image = ImageSize(g);
    const std::size_t sw = std::size_t(s.width), simage = ImageSize(s);
    // Clears the whole plane so that the margins read 0, then places the rows. In a frame 192
    // wide, source pixel (0, 0) lands at 2 * 192 + 5 = 389. Background and frames go through the
    // same step and so stay aligned.
    auto paste = [&](const std::int16_t* in, std::int16_t* out) {
        std::fill_n(out, image, std::int16_t(0));
        for (std::int32_t r = 0; r < s.height; ++r)
            std::copy_n(in + std::size_t(r) * sw, sw, out + std::size_t(r + 2) * W + 5);
    };
    paste(source.m_background, copy.m_background);
    const std::int32_t frames = std::min(StoredFrames(source), std::int32_t(g.frameCount));
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(image) * platform::kNsPerSampleMoved))
    for (std::int32_t f = 0; f < frames; ++f)
        paste(source.m_frames + std::size_t(f) * simage, copy.m_frames + std::size_t(f) * image);
    CopyAllAnalog(copy, source);
    return 1;
}

std::int32_t CreateRefImageData(CRmData& made, const CRmData& source, const CRmData& reference,
                                std::int32_t mode, std::int32_t x, std::int32_t y)
{
    if (!HasStore(source) || !HasStore(reference)) {
        msg::Report(kRefTexts.frames);
        return 0;
    }
    if (!Allocate(made, made.m_geometry.frameCount, made.m_analogLayout.frameCount, kRefTexts))
        return 0;
    // The smaller size bounds this copy and the one of the frames, as `made` and `source` may
    // differ in size.
    std::copy_n(source.m_background,
                std::min(ImageSize(made.m_geometry), ImageSize(source.m_geometry)),
                made.m_background);
    std::memcpy(made.m_frames, source.m_frames, std::min(made.m_frameBytes, source.m_frameBytes));
    CopyAllAnalog(made, source);
    made.SetSource(source);
    // The resize settings serve for a moment to carry the request to ApplyImageSizeChange. Both
    // exits after the change put the kept ones back, so the result does not show the borrowed
    // values.
    const RmResizeSettings kept = made.m_resizeSettings;
    const RmGeometry& d = reference.m_geometry;
    if (made.m_geometry.roiWidth < d.roiWidth) {
        made.m_info.zoom = reference.m_info.zoom;
        RmResizeSettings& rs = made.m_resizeSettings;
        rs.sizeMode = 0;
        rs.timeMode = FRAME_MODE_AS_LOADED;
        rs.width = d.roiWidth;
        rs.height = d.roiHeight;
        rs.method = std::int16_t(mode);
        if (made.ApplyImageSizeChange() != 1) {
            made.m_resizeSettings = kept;
            return 0;
        }
        const RmGeometry& n = made.m_geometry;
        // Copies the reference background pixel by pixel, without scaling. Places before the
        // reference's first row or column are skipped, and the loops stop past its last one. With
        // d.roiX = 0 and x = -6, columns 0 to 5 keep the background left by the size change and
        // column 6 receives reference column 0.
        for (std::int32_t r = 0; r < n.roiHeight; ++r) {
            const std::int32_t sr = d.roiY + y + r;
            if (sr < 0)
                continue;
            if (sr >= d.height)
                break;
            for (std::int32_t c = 0; c < n.roiWidth; ++c) {
                const std::int32_t sc = d.roiX + x + c;
                if (sc < 0)
                    continue;
                if (sc >= d.width)
                    break;
                const std::int32_t tx = n.roiX + c, ty = n.roiY + r;
                if (tx < 0 || ty < 0 || tx >= n.width || ty >= n.height)
                    continue;
                made.m_background[std::size_t(ty) * std::size_t(n.width) + std::size_t(tx)] =
                    reference.m_background[std::size_t(sr) * std::size_t(d.width) + std::size_t(sc)];
            }
        }
    } else {
        made.ResampleBackImageFrom(reference);
    }
    made.m_resizeSettings = kept;
    return 1;
}

void CameraPasteOffset(std::int32_t qw, std::int32_t qh, std::int32_t pw, std::int32_t ph,
                       std::int32_t& x, std::int32_t& y)
{
    struct Row {
        std::int32_t qw, qh, pw, ph, x, y;
    };
    static constexpr Row kRows[] = {
        {384, 256, 192, 128, -6, 0},
        {384, 256, 96, 64, 8, 2},
        {192, 128, 96, 64, 6, 0},
        {192, 128, 48, 32, 4, 0},
    };
    // Only an exact match of all four sizes gives an offset; any other pair keeps 0, 0. A chosen
    // 384 x 256 over a current 192 x 128 gives -6, 0.
    x = y = 0;
    for (const Row& r : kRows)
        if (r.qw == qw && r.qh == qh && r.pw == pw && r.ph == ph) {
            x = r.x;
            y = r.y;
        }
}

std::unique_ptr<CRmData> SubstituteRefImage(const CRmData& current, const CRmData& chosen,
                                            const DataListInfo& list)
{
    return RunDerivation(current, current.GetName() + "(ref)" + chosen.GetName(), list,
                         [&](CRmData& made, const CRmData& source) {
                             return CreateRefImageData(made, source, chosen, SIZE_MODE_SCALING,
                                                       0, 0);
                         });
}

// Each recording is brought to a whole frame as P (current) and Q (chosen), and the result is
// derived from these. The ROI guards live until return, so every exit restores the measurements.
// If both arguments are the same object, roiD is destroyed first and roiC then puts back the
// original ROI.
std::unique_ptr<CRmData> SubstituteRefImageWithOffset(CRmData& current, CRmData& chosen,
                                                      std::int16_t x, std::int16_t y,
                                                      const DataListInfo& list)
{
    // Working measurements: whole frames, used themselves or rebuilt.
    std::unique_ptr<WholeFrameRoi> roiC, roiD;
    std::unique_ptr<CRmData> copyC, copyD;
    auto working = [&](CRmData& d, const char* title, std::unique_ptr<WholeFrameRoi>& roi,
                       std::unique_ptr<CRmData>& copy) -> CRmData* {
        // A width that is a multiple of 48 counts as a whole frame and is used in place, such as
        // 192; a width of 184 is rebuilt as a copy.
        if (d.m_geometry.width % 48 == 0) {
            roi = std::make_unique<WholeFrameRoi>(d);
            return &d;
        }
        copy = std::make_unique<CRmData>(std::string(title) + ".gsd");
        copy->m_state = DATA_STATE_DERIVED;
        std::vector<std::string> names = list.mappingNames;
        names.push_back(current.m_info.mappingName);
        names.push_back(chosen.m_info.mappingName);
        // While the second copy is built, the first one's name must count as taken too, or both
        // could get the same frame store name.
        if (copyC)
            names.push_back(copyC->m_info.mappingName);
        const std::string mapping = view::MakeUniqueDataName(copy->GetPath(), list.paths, names);
        if (MakeFullFrameCopy(*copy, d, mapping) != 1)
            return nullptr;
        return copy.get();
    };
    CRmData* P = working(current, "Data1", roiC, copyC);
    if (!P)
        return nullptr;
    CRmData* Q = working(chosen, "Data2", roiD, copyD);
    if (!Q)
        return nullptr;

    const RmGeometry &pg = P->m_geometry, &qg = Q->m_geometry;
    // Whole-number enlargement from P to Q, which must agree in both directions: 384 / 192 = 2 and
    // 256 / 128 = 2. The different fallbacks -1 and -2 make an empty ROI fail the comparison, even
    // when both sides are empty.
    const std::int32_t n = pg.roiWidth > 0 ? qg.roiWidth / pg.roiWidth : -1;
    const std::int32_t nh = pg.roiHeight > 0 ? qg.roiHeight / pg.roiHeight : -2;
    if (n != nh) {
        msg::Report(kCannotChange);
        return nullptr;
    }
    std::int32_t ox = 0, oy = 0;
    CameraPasteOffset(qg.width, qg.height, pg.width, pg.height, ox, oy);
    const std::int16_t ax = std::int16_t(x + ox), ay = std::int16_t(y + oy);

    auto made = NewDerivedData(*P, current.GetName() + "(ref)" + chosen.GetName(), list);
    // The extension comes from `current`, since P may be the temporary .gsd copy.
    made->SetPath(view::PathWithoutExtension(made->GetPath()) + current.m_extension);
    made->m_extension = current.m_extension;
    if (CreateRefImageData(*made, *P, *Q, SIZE_MODE_REPLICATE, ax, ay) != 1)
        return nullptr;
    // Done after the paste, which needs the whole frame. The margins grow with n: 5 + 3 columns
    // and 2 + 2 rows. For n = 2 and 384 x 256 the ROI starts at (10, 4) and measures 368 x 248.
    RmGeometry& g = made->m_geometry;
    g.roiX = std::int16_t(5 * n);
    g.roiY = std::int16_t(2 * n);
    g.roiWidth = std::int16_t(g.roiWidth - 8 * n);
    g.roiHeight = std::int16_t(g.roiHeight - 4 * n);
    made->m_info.pointScale = std::int16_t(n);
    // Replaces the source set by CreateRefImageData, which was P and may be a copy that is
    // destroyed on return.
    made->SetSource(current);
    return made;
}

}  // namespace derive
