// One frame of a measurement on the canvas: a colour-mapped 24-bit bitmap of
// the measurement's region of interest (ROI) at a canvas position, drawn at
// the measurement's zoom with a caption line below it, and six stripe
// markers (straight lines or Bezier curves over the image) along which the
// stripe analysis samples the frames.
//
// The frames, background and geometry belong to the measurement; the image
// keeps pointers to them and never outlives it.
#pragma once

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "canvas/ImageRender.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class QIODevice;
class QPainter;
struct RmGeometry;
struct RmInfoBlock;

namespace rec {
class ByteWriter;
class ByteReader;
}  // namespace rec

// The record of one image object in a canvas file (16 bytes, little
// endian): int32 x (0), int32 y (4) of the position, 8 reserved bytes
// written as zero and ignored when read.
struct RmImageRecord {
    static constexpr std::size_t kSize = 16;
    std::int32_t x = 0;
    std::int32_t y = 0;

    void Pack(std::span<std::uint8_t> out) const;
    static RmImageRecord Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmImageRecord&) const = default;
};

// Stripe modes.
enum : std::int32_t {
    STRIPE_MODE_LINE = 1,     // straight line E0 - E1
    STRIPE_MODE_BEZIER3 = 2,  // three Bezier segments E0 ... E5
    STRIPE_MODE_BEZIER1 = 3,  // one Bezier segment E0 - E1
};

class CRmImg {
public:
    static constexpr int kStripes = 10;      // slots; stripes 0 to 5 are used
    static constexpr int kCurvePoints = 21;  // sampled points of one segment

    // Stores the three pointers, copies the colour table, allocates the
    // bitmaps and work planes, resets the stripes (mode 1). `zoom` is not
    // used. On an allocation failure "Error[RM 0380]: Memory Error for Image"
    // is shown and the image renders nothing (IsValid() false).
    CRmImg(const std::int16_t* frames, const std::int16_t* background, const ColorTable& table,
           std::int32_t zoom, const RmGeometry* geometry);
    virtual ~CRmImg();
    CRmImg(const CRmImg&) = delete;
    CRmImg& operator=(const CRmImg&) = delete;

    bool IsValid() const { return m_valid; }

    // After the measurement changed its size: buffers for the new geometry,
    // all six stripes reset (modes kept). Failure: "Error[RM 0381]: ...".
    void Rebind(const std::int16_t* background, const std::int16_t* frames,
                const RmGeometry* geometry);
    void SetPalette(const ColorTable& table) { m_palette = table; }
    const ColorTable& GetPalette() const { return m_palette; }

    // Position in canvas pixels; a point at or beyond the canvas width or
    // height moves to 200 pixels inside it; snap rounds to multiples of 10.
    void SetPosition(QPoint point, bool snap);
    QPoint GetPosition() const { return m_position; }
    std::int32_t GetFrame() const { return m_frame; }
    // Where the image is drawn when not at its position (stripe handles and
    // screen points follow it).
    void SetDrawOrigin(QPoint point) { m_drawOrigin = point; }
    QPoint GetDrawOrigin() const { return m_drawOrigin; }

    // Image rectangle at the bound block's zoom; with caption: 20 pixels more.
    QRect GetRect() const;
    QRect GetRectWithCaption() const;
    // Zoom of the bound block (1 before the first update) and its scale.
    std::int32_t GetZoom() const;
    double GetScale() const;

    // Binds the block and renders the current frame in its display mode.
    void Update(const RmInfoBlock& block);
    // Current frame := frameCursors[list - 1] of the block, then Update.
    void SetFrameFromList(const RmInfoBlock& block, int list);

    // Picture under the frame (image source 2): stored and, when not empty,
    // loaded at once (resampled to the zoomed size when "interpolation" is on).
    void SetPicture(const std::string& path);
    const std::string& GetPicturePath() const { return m_picturePath; }
    // Loads the picture and resamples it to the interpolated zoomed size.
    void LoadPictureScaled();

    // Draws the bitmap, stripe `stripe` (1 to 6; 0 none) and the caption.
    void Draw(QPainter& painter, const RmInfoBlock& block, int stripe);
    // The rectangle Draw(block) covers with its opaque bitmap (empty when it
    // draws none): nothing drawn there before the image shows.
    QRect GetOpaqueRect(const RmInfoBlock& block) const;
    // The image rectangle with the caption line Draw(block) writes, the unit
    // in `unitFont` (the painter's font): GetRectWithCaption grown to the
    // texts' real extent (a frame label wider than the image runs past its
    // right edge).
    QRect GetRectWithCaptionText(const RmInfoBlock& block, const QFont& unitFont) const;
    // Frame time of the caption in ms.
    float GetFrameTime(const RmInfoBlock& block) const;
    // The frame label of the caption ("%.2f ms" or "%d", with the pixel-count
    // text when bit 3 of divFlags is set).
    std::string GetFrameLabel(const RmInfoBlock& block) const;

    // "Effective pixel num csv export": 1 written, 0 failed
    // ("Error[RM 0270]: CSV File can not create! " + path).
    int ExportPixelCountCsv(const std::string& path);

    // Canvas-file record.
    void GetRecord(RmImageRecord& record) const;
    bool WriteRecord(QIODevice& file) const;
    bool ReadRecord(QIODevice& file);
    void WriteRecord(rec::ByteWriter& out) const;
    bool ReadRecord(rec::ByteReader& in);

    // ---- stripes (stripe 0 to 5, segment 0 to 2) ----
    void ResetStripe(int stripe);
    void SetStripeMode(int stripe, std::int32_t mode);
    std::int32_t GetStripeMode(int stripe) const;
    QPoint GetStripeEndPoint(int stripe, int index) const;
    QPoint GetStripeControlOffset(int stripe, int index) const;
    // End point `index` (0 to 5: segment k's start 2k, its end 2k + 1) and its
    // control offset, read and written as stored: no joint follows and the
    // mode is not looked at (the stripe setup file carries all three
    // segments whatever the mode). Out-of-range indexes read (0, 0) and
    // write nothing.
    QPoint GetStripeEnd(int stripe, int index) const;
    void SetStripeEndRaw(int stripe, int index, QPoint end, QPoint offset);
    // Hit rectangle of a handle (0 start, 1 end, 2 control of the start, 3
    // control of the end) on the canvas: 20 x 20 around it; empty (0, 0, 0, 0)
    // for a handle that does not exist.
    QRect GetStripeHandleRect(int stripe, int segment, int handle) const;
    // Moves a handle to a point in ROI pixels.
    void MoveStripeHandle(int stripe, int segment, QPoint point, int handle);
    void ComputeStripeCurve(int stripe, int segment);
    // 0 to 20: the stored curve point; 21: the segment's end point; else (0, 0).
    QPoint GetStripeCurvePoint(int stripe, int segment, int index) const;
    QPoint GetStripeScreenPoint(int stripe, int segment, int index) const;

    // ---- results of the last rendering ----
    const DibBuffer& GetBitmap() const { return m_bitmap; }
    const DibBuffer& GetZoomedBitmap() const { return m_zoomedBitmap; }
    // The counts of the last rendering: the coloured pixels per level (of this
    // update only; zero when it rendered nothing), the count text and the
    // coloured pixels of the plain mode. A rendering through the look-up tables
    // leaves them to be counted here, when first asked for.
    const std::array<std::int32_t, 256>& GetHistogram() const;
    const std::string& GetPixelCountText() const;
    std::int32_t GetPixelCount() const;
    const RmInfoBlock* GetBlock() const { return m_block; }
    // Renders frame k with the plain renderer (the pixel-count export).
    void RenderFrame(int frame);
    // Renders a frame of the bound size held elsewhere (width x height
    // samples, of which the ROI is read) over the bound background, with the
    // plain renderer and the block of the last Update (a preview of changed
    // samples).
    void RenderFrame(const std::int16_t* frame);
    // Renders `frame` as Update shows it under `block` (the zoomed picture when
    // interpolated) into `out`, changing nothing in the image, so several
    // frames can render at once. A picture under the image must be current (an
    // Update with the same zoom and interpolation first). false: nothing rendered.
    bool RenderFrameInto(const RmInfoBlock& block, int frame, DibBuffer& out, ImageRenderWork& work) const;
    // Whether Update renders `frame` under `block` (an overlay partner without
    // the frame, or another background that is missing, leave the last bitmap).
    bool RendersFrame(const RmInfoBlock& block, int frame) const;

private:
    // The renderer's input for `frame` under `block`; false when the frame
    // does not render (a partner without that frame or those planes).
    bool MakeRenderInput(const RmInfoBlock& block, int frame, ImageRenderInput& in) const;
    bool Allocate();
    void DrawStripe(QPainter& painter, int stripe);
    // Where Draw(block) writes the caption's two texts.
    struct CaptionLayout {
        QString unit, label;
        QPoint unitAt, labelAt;  // baseline origins
    };
    CaptionLayout LayoutCaption(const RmInfoBlock& block, const QFont& unitFont) const;
    bool ValidStripe(int stripe) const { return stripe >= 0 && stripe < kStripes; }
    // Counts what the last deferred rendering left to count (m_kept).
    void SettleCounts() const;

    QFont m_captionFont;
    std::int32_t m_frame = 0;
    DibBuffer m_bitmap;
    DibBuffer m_zoomedBitmap;
    ImageRenderWork m_work;
    ColorTable m_palette;
    // The counts, brought up to date by SettleCounts from m_kept: the
    // histogram when m_histogramPending, the text and (plain mode) the pixel
    // count when m_countPending.
    mutable std::array<std::int32_t, 256> m_histogram{};
    mutable ImageRenderStats m_kept;
    mutable bool m_histogramPending = false;
    mutable bool m_countPending = false;
    bool m_keptPlain = false;  // the deferred rendering was the plain mode's
    const RmInfoBlock* m_block = nullptr;
    std::string m_picturePath;
    DibBuffer m_picture;
    std::int32_t m_pictureZoom = 1;
    std::int32_t m_pictureInterpolation = 0;
    mutable std::string m_pixelCountText;
    mutable std::int32_t m_pixelCount = 0;
    QPoint m_position{0, 0};
    QPoint m_drawOrigin{0, 0};
    const std::int16_t* m_frames = nullptr;
    const std::int16_t* m_background = nullptr;
    const RmGeometry* m_geometry = nullptr;
    std::array<std::array<QPoint, 6>, kStripes> m_stripeEnds{};
    std::array<std::array<QPoint, 6>, kStripes> m_stripeControls{};
    std::array<std::array<std::array<QPoint, kCurvePoints>, 3>, kStripes> m_stripeCurve{};
    std::array<std::array<std::array<QPoint, kCurvePoints>, 3>, kStripes> m_stripeScreen{};
    std::array<std::int32_t, kStripes> m_stripeModes{};
    bool m_valid = false;
};
