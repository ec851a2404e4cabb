/*
 * Keeps one measurement's record, its shared-section views and its pixel buffers together, and
 * picks the renderer for a frame. A record is copied in first, then AttachSharedMemory checks its
 * geometry and section sizes and publishes the raw view pointers; rendering refuses to run until
 * those exist. The colour table and overlay picture load separately, from the paths the record
 * carried. Input bundles pointers to this state for the renderers, so what they receive is tied to
 * the document and its present attachment.
 */
#include "tilepanel/CTovrelleDoc.h"

#include "platform/RawFile.h"

#include "canvas/ColorTableFile.h"
#include "canvas/ImageRender.h"
#include "data/CMsg.h"
#include "platform/MessageReport.h"
#include "platform/OpenRecordings.h"
#include "platform/SharedSection.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cmath>
#include <filesystem>
#include <system_error>

using platform::SharedSection;

bool TileGeometryUsable(const RmGeometry& g)
{
    // The int sums compare the ROI's far edge with the frame: at width 100, roiX 60 allows
    // roiWidth 40 but not 41. A NaN averaging would pass the test against 0, hence isfinite; both
    // scale fields later serve as divisors.
    return g.width > 0 && g.height > 0 && g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 &&
           g.roiY >= 0 && int(g.roiX) + g.roiWidth <= g.width &&
           int(g.roiY) + g.roiHeight <= g.height && g.valueScale != 0 &&
           std::isfinite(g.averaging) && g.averaging != 0.0f;
}

bool TilePathOpenable(const std::string& path)
{
    return RawFile::IsRegularFile(path);
}

namespace {

std::size_t ImageBytes(const RmGeometry& g)
{
    // Widening before the product keeps it out of int arithmetic. A 100 x 80 frame needs 16000
    // bytes.
    return std::size_t(g.width) * std::size_t(g.height) * 2;
}

// The section `name` when it exists and holds at least `minBytes`; else
// null, with the message of the failure: `missing` + name when there is no
// such section, `unmappable` + name when it is too small for the view the
// measurement needs.
std::unique_ptr<SharedSection> OpenChecked(const std::string& name, std::size_t minBytes,
                                           const char* missing, const char* unmappable,
                                           std::string& failure)
{
    auto s = SharedSection::OpenReadOnly(name);
    if (!s) {
        failure = missing + name;
    } else if (s->Size() < minBytes) {
        failure = unmappable + name;
        // Dropping the small section makes both failures look alike to the caller: a null result
        // and a filled message.
        s.reset();
    }
    return s;
}

// The section must not be null, and the pointer is good only while the section stays mapped.
const std::int16_t* View(const std::unique_ptr<SharedSection>& s)
{
    return reinterpret_cast<const std::int16_t*>(s->Data());
}

}  // namespace

CTovrelleDoc::CTovrelleDoc() = default;

// Detaching clears the views before the sections go, rather than leaving that to member
// destruction order.
CTovrelleDoc::~CTovrelleDoc() { DetachSharedMemory(); }

// Copies fields only: sections, colour table and overlay are opened by their own calls afterwards.
void CTovrelleDoc::TakeMessage(const CMsg& msg)
{
    m_fromRecord = true;
    m_dataPath = msg.m_dataPath;
    m_colorTablePath = msg.m_colorTablePath;
    m_info1 = msg.m_info1;
    m_info1Partner = msg.m_info1Partner;
    m_info2 = msg.m_info2;
    m_geometry1 = msg.m_geometry1;
    m_geometry2 = msg.m_geometry2;
    m_overlayPicturePath = msg.m_overlayPicturePath;
    recordings::SourcesChanged();  // the panel's recording is another
}

// The geometry stays as it was, so views already attached still match the sizes checked for them.
// Set 2 is not opened here either; if the new block turns merge on, RenderTile still tests for
// partner views.
void CTovrelleDoc::UpdateFromMessage(const CMsg& msg)
{
    m_dataPath = msg.m_dataPath;
    m_colorTablePath = msg.m_colorTablePath;
    m_info1 = msg.m_info1;
    m_info1Partner = msg.m_info1Partner;
    // The recording source's callback reads m_dataPath, so the new path must be in place before
    // this call.
    recordings::SourcesChanged();
}

int CTovrelleDoc::AttachSharedMemory()
{
    DetachSharedMemory();
    const std::string frameName = m_info1.mappingName;
    // Also releases sections opened before the failing step, so no partial attachment survives.
    auto fail = [this](const std::string& text) {
        msg::Report(text);
        DetachSharedMemory();
        return 0;
    };
    if (!TileGeometryUsable(m_geometry1))
        return fail("Shared Memory Error!" + frameName);
    // With image source 1 the background belongs to the second block's name while the frames stay
    // with the first: names "A" and "B" give "Bback" and "A".
    const std::string backName =
        (m_info1.imageSource == 1 ? m_info2.mappingName : m_info1.mappingName) + "back";
    std::string failure;
    m_backMapping1 = OpenChecked(backName, ImageBytes(m_geometry1), "Shared Memory Error!",
                                 "File Mapping Error!", failure);
    if (!m_backMapping1)
        return fail(failure);
    m_frameMapping1 = OpenChecked(frameName, ImageBytes(m_geometry1) * m_geometry1.frameCount,
                                  "Shared Memory Error!", "File Mapping Error!", failure);
    if (!m_frameMapping1)
        return fail(failure);
    if (m_info1.mergeOn && m_info1Partner != 0) {
        const std::string partnerBack = m_info2.mappingName + "back";
        if (!TileGeometryUsable(m_geometry2))
            return fail("Shared Memory Error2back!" + partnerBack);
        m_backMapping2 = OpenChecked(partnerBack, ImageBytes(m_geometry2), "Shared Memory Error2back!",
                                     "File Mapping Error2back!", failure);
        if (!m_backMapping2)
            return fail(failure);
        m_frameMapping2 = OpenChecked(m_info2.mappingName, ImageBytes(m_geometry2) * m_geometry2.frameCount,
                                      "Shared Memory Error2!", "File Mapping Error2!", failure);
        if (!m_frameMapping2)
            return fail(failure);
        // Views are set once the checks of their set have passed. IsAttached looks at set 1's
        // pointers, assigned last, so it cannot report true for an attempt that failed.
        m_backView2 = View(m_backMapping2);
        m_frameView2 = View(m_frameMapping2);
    }
    m_backView1 = View(m_backMapping1);
    m_frameView1 = View(m_frameMapping1);
    // A new attachment puts the 3D view back to its starting angles and whitens the tile at
    // unscaled ROI size.
    m_rotation = 30.0f;
    m_elevation = 45.0f;
    m_tile.Resize(m_geometry1.roiWidth, m_geometry1.roiHeight);
    m_tile.Fill(255);
    m_view3DBits.Resize(200, 200);
    m_view3DBase.Resize(200, 200);
    return 1;
}

void CTovrelleDoc::DetachSharedMemory()
{
    // Pointers go first because they point into the sections released below. Calling this twice
    // does no harm.
    m_frameView1 = m_backView1 = m_frameView2 = m_backView2 = nullptr;
    m_frameMapping1.reset();
    m_backMapping1.reset();
    m_frameMapping2.reset();
    m_backMapping2.reset();
}

void CTovrelleDoc::LoadColorTable()
{
    if (!TilePathOpenable(m_colorTablePath) || !ColorTableFile::Read(m_colorTablePath, m_colorTable))
        msg::Report(" ERROR :カラーテーブルﾌｧｲﾙがありません" + m_colorTablePath);
}

bool CTovrelleDoc::WantsOverlay() const
{
    return m_info1.imageSource == 2 && !m_overlayPicturePath.empty();
}

void CTovrelleDoc::LoadOverlayPicture(double scale)
{
    // Cleared first, so a path that cannot be opened or decoded leaves an empty picture instead of
    // the previous one.
    m_overlayImage = DibBuffer();
    if (!TilePathOpenable(m_overlayPicturePath))
        return;
    QImageReader reader(QString::fromStdString(m_overlayPicturePath));
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const DibBuffer loaded = DibBuffer::FromQImage(image);
    if (m_info1.interpolation == 0) {
        m_overlayImage = loaded;
        return;
    }
    ResamplePicture(loaded, tile::ScaledExtent(m_geometry1.roiWidth, scale),
                    tile::ScaledExtent(m_geometry1.roiHeight, scale), m_overlayImage);
}

// Holds pointers to members, not copies. The partner views may be null, which is why RenderTile
// checks them before choosing a dual renderer.
tile::TileInput CTovrelleDoc::Input() const
{
    tile::TileInput in;
    in.self = {m_frameView1, m_backView1, &m_geometry1};
    in.partner = {m_frameView2, m_backView2, &m_geometry2};
    in.info = &m_info1;
    in.table = &m_colorTable;
    in.picture = &m_overlayImage;
    return in;
}

bool CTovrelleDoc::RenderTile(int k, double s)
{
    if (!IsAttached() || k < 0 || k >= int(m_geometry1.frameCount))
        return false;
    const tile::TileInput in = Input();
    const bool scaled = m_info1.interpolation != 0;
    // Merge takes precedence over the overlay, and the overlay over the plain frame. A partner
    // with 50 frames takes part up to k = 49; from k = 50 the tile falls back to the later
    // choices.
    if (m_info1.mergeOn && m_info1Partner != 0 && HasPartnerViews() &&
        k < int(m_geometry2.frameCount)) {
        if (scaled)
            tile::RenderDualFrameScaled(in, k, s, m_tile, m_work);
        else
            tile::RenderDualFrame(in, k, m_tile);
    } else if (WantsOverlay()) {
        if (scaled)
            tile::RenderOverlayFrameScaled(in, k, s, m_tile, m_work);
        else
            tile::RenderOverlayFrame(in, k, m_tile);
    } else if (scaled) {
        tile::RenderFrameScaled(in, k, s, m_tile, m_work);
    } else {
        tile::RenderFrame(in, k, m_tile, &m_work);
    }
    return true;
}
