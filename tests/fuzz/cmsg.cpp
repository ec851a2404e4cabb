// The tile panel link: CMsg records read from a byte stream that arrives in
// pieces (the first byte sets the piece size), then each record's captions,
// and with merge display on its merged tile of a small frame of our own.
#include "FuzzSupport.h"

#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"

#include "tilepanel/TileMessageStream.h"
#include "tilepanel/TilePanel.h"
#include "tilepanel/TileRender.h"

#include <vector>

namespace {

// The merged tile of a 6 x 6 measurement over itself, placed by the block.
void RenderMerged(const RmInfoBlock& info)
{
    static const std::vector<std::int16_t> frame(36, 100), background(36, 640);
    static const ColorTable table;
    RmGeometry g;
    g.width = g.height = g.roiWidth = g.roiHeight = 6;
    g.frameCount = 1;
    g.valueScale = 1;
    g.averaging = 1;
    tile::TileInput in;
    in.self = {frame.data(), background.data(), &g};
    in.partner = in.self;
    in.info = &info;
    in.table = &table;
    DibBuffer out;
    tile::RenderDualFrame(in, 0, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) * 7 + 1;
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    CMsgStream stream;
    while (!bytes.empty() && !stream.Ended()) {
        const std::size_t n = std::min(piece, bytes.size());
        for (const CMsgStream::Item& item : stream.Feed(bytes.first(n))) {
            if (item.kind != CMsgStream::Kind::Record)
                continue;
            // The display fields of a received block, used as the panel uses them.
            const RmInfoBlock& info = item.msg.m_info1;
            const tile::TileTerms t = tile::TileTerms::Make(info, item.msg.m_geometry1);
            t.Level(0);
            t.LevelF(1.5);
            t.Grey(-7);
            TileCaption(info.startFrame, info.t0Frame, item.msg.m_geometry1.samplingTime);
            ColorBarLabel(info, 1);
            if (info.mergeOn != 0)
                RenderMerged(info);
        }
        bytes = bytes.subspan(n);
    }
    return 0;
}
