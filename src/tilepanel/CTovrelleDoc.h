// One measurement of Falvora inside the tile panel: what the CMsg record that
// named it carried, read-only views of its frames and background in Falvora's
// shared sections, the colour table, the optional overlay picture, and the
// pixel buffers the renderers fill. Widget-free; the window side
// (tilepanel/gui) shows it.
//
// Every received field is checked before it is used: the geometry (frame
// and ROI sizes, value scale, averaging) must describe a ROI inside the
// frame, and each section must be at least as large as the geometry says
// (frames: width x height x frames x 2 bytes, background: width x height x 2)
// before any view of it is read. A failed attachment leaves the document
// without views; rendering then draws nothing. Only the sections the record
// names are opened (this user's own, read-only), and of the paths it
// carries (data, colour table, overlay picture) only regular files: a
// folder, device or pipe is never opened.
#pragma once

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "data/Recordings.h"
#include "platform/OpenRecordings.h"
#include "tilepanel/TileRender.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMsg;
namespace platform {
class SharedSection;
}

class CTovrelleDoc {
public:
    CTovrelleDoc();
    ~CTovrelleDoc();
    CTovrelleDoc(const CTovrelleDoc&) = delete;
    CTovrelleDoc& operator=(const CTovrelleDoc&) = delete;

    // A new document takes every field of the record.
    void TakeMessage(const CMsg& msg);
    // Whether a record made the document (File New and Open make empty ones).
    bool FromRecord() const { return m_fromRecord; }
    // A later record for the same measurement replaces only the data path,
    // the colour-table path and the first display block.
    void UpdateFromMessage(const CMsg& msg);

    // Opens the sections read-only (set 2 only with merge on and a partner);
    // 1 when attached, 0 after the message of the first failure.
    int AttachSharedMemory();
    void DetachSharedMemory();
    // True when the measurement's frames and background can be read.
    bool IsAttached() const { return m_frameView1 && m_backView1; }
    bool HasPartnerViews() const { return m_frameView2 && m_backView2; }

    // Reads m_colorTablePath; a missing file shows
    // " ERROR :カラーテーブルﾌｧｲﾙがありません" + path and keeps the table.
    void LoadColorTable();
    // The overlay picture (image source 2): as the file holds it, or
    // resampled to trunc(ROI x scale) with the smooth-zoom flag set.
    void LoadOverlayPicture(double scale);
    bool WantsOverlay() const;

    // Renders frame k at tile scale s into m_tile; false (tile unchanged)
    // for a frame outside the measurement or without an attachment.
    bool RenderTile(int k, double s);

    // Terms for the renderers.
    tile::TileInput Input() const;

    std::string m_dataPath;
    std::string m_colorTablePath;
    RmInfoBlock m_info1;
    RmInfoBlock m_info2;
    RmGeometry m_geometry1;
    RmGeometry m_geometry2;
    std::uint32_t m_info1Partner = 0;  // the partner slot of m_info1 as received
    std::string m_overlayPicturePath;

    std::unique_ptr<platform::SharedSection> m_frameMapping1, m_backMapping1, m_frameMapping2,
        m_backMapping2;
    const std::int16_t* m_frameView1 = nullptr;
    const std::int16_t* m_backView1 = nullptr;
    const std::int16_t* m_frameView2 = nullptr;
    const std::int16_t* m_backView2 = nullptr;

    DibBuffer m_overlayImage;
    DibBuffer m_tile;
    ColorTable m_colorTable{};
    DibBuffer m_view3DBits;  // 200 x 200
    DibBuffer m_view3DBase;  // 200 x 200
    float m_elevation = 45.0f;
    float m_rotation = 30.0f;
    tile::TileWork m_work;

private:
    bool m_fromRecord = false;
    // The data file the panel shows is a recording no save of Tovrelle
    // replaces (its Save's bitmap, the frame list CSV): the write refusal of
    // platform/OpenRecordings.h.
    recordings::ScopedSource m_recordingSource{
        [this] { return m_dataPath.empty() ? std::vector<std::string>{} : exporting::WithPairFiles({m_dataPath}); }};
};

// Whether a path from a record may be opened: it names an existing regular
// file (opening a pipe or a device could block or never end).
bool TilePathOpenable(const std::string& path);

// True when a geometry describes a usable measurement: frame and ROI sizes
// positive, the ROI inside the frame, value scale not 0, averaging finite
// and not 0.
bool TileGeometryUsable(const RmGeometry& g);
