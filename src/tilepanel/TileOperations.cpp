/*
 * Registers two command-line operations that render through the tile document and save a BMP. Both
 * first build the document with DocumentOf, then draw, then pass the picture to WriteBmp.
 * Parameter values out of range throw UsageError, while a document, setup file or output that
 * cannot be had returns Failed.
 */
#include "tilepanel/TileOperations.h"

#include "canvas/DibBuffer.h"
#include "data/CMsg.h"
#include "data/CRmData.h"
#include "processing/CalcOperation.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"

#include <QJsonObject>

#include <memory>

namespace {

using processing::OperationContext;
using processing::OperationStatus;

// The document Tovrelle would make of the measurement's record; null after
// the attachment's message.
std::unique_ptr<CTovrelleDoc> DocumentOf(OperationContext& ctx)
{
    const std::string color = ctx.params.Text("color");
    // The record goes through its byte form and back, so the document receives what a real
    // receiver would decode, not the sender's object.
    const CMsg sent = CMsg::ForMeasurement(*ctx.data, color);
    const std::vector<std::uint8_t> bytes = sent.Serialize();
    CMsg received;
    std::size_t used = 0;
    if (CMsg::Deserialize(bytes, received, used) != ArchiveRead::Ok)
        return nullptr;
    auto doc = std::make_unique<CTovrelleDoc>();
    // The message comes first, because AttachSharedMemory gets no arguments and has only the
    // document's own state to work from.
    doc->TakeMessage(received);
    if (!doc->AttachSharedMemory())
        return nullptr;
    // Without a colour file the palette is copied straight from the measurement. Otherwise the
    // name has already travelled in the record, so LoadColorTable needs no argument.
    if (color.empty())
        doc->m_colorTable = ctx.data->m_palette;
    else
        doc->LoadColorTable();
    return doc;
}

OperationStatus WriteBmp(OperationContext& ctx, const DibBuffer& picture, const char* suffix)
{
    const std::string path = ctx.OutputPath("bmp", suffix);
    if (!picture.WriteBmp(path))
        return OperationStatus::Failed;
    // The path is listed only after a successful write, so a failed operation does not announce a
    // file.
    ctx.filesWritten.push_back(path);
    ctx.results["width"] = picture.Width();
    ctx.results["height"] = picture.Height();
    return OperationStatus::Done;
}

}  // namespace

void RegisterTileOperations(processing::OperationRegistry& registry)
{
    const processing::ParamInfo color{"color", "", "colour-table file (default: the measurement's)",
                                      false, false};
    processing::Operation panel;
    panel.name = "tile-panel";
    panel.summary = "The tile panel of the measurement (1024 x 760 BMP, as Tovrelle saves it)";
    panel.params = {
        {"mode", "1", "0 Large, 1 Small, 2 3D, 3 Multi wave", false, false},
        color,
        {"setup", "", "frame list file (-Tile.csv); default the first setups", false, false},
        {"rotation", "30", "3D rotation in degrees", false, false},
        {"elevation", "45", "3D elevation in degrees", false, false},
        {"bmp", "", "the panel BMP (default -Tile.bmp)", false, true},
    };
    panel.run = [](OperationContext& ctx) {
        // The mode is checked before the cast to TileMode and before the document is built, so a
        // wrong value costs no work.
        const int mode = ctx.params.Int("mode");
        if (mode < 0 || mode > 3)
            throw processing::UsageError("mode must be 0 to 3");
        std::unique_ptr<CTovrelleDoc> doc = DocumentOf(ctx);
        if (!doc)
            return OperationStatus::Failed;
        // The defaults are computed first because Read changes only the blocks found in the file;
        // a file with just the "3D-Image" block leaves Large and Small at their first values.
        TileFrameSetups setups = InitialFrameSetups(doc->m_info1, doc->m_geometry1);
        if (ctx.params.Given("setup") && !TileFrameListFile::Read(ctx.params.Text("setup"), setups))
            return OperationStatus::Failed;
        // The angles must be on the document before RenderPanel, which takes none as parameters.
        doc->m_rotation = ctx.params.Float("rotation");
        doc->m_elevation = ctx.params.Float("elevation");
        return WriteBmp(ctx, RenderPanel(*doc, TileMode(mode), setups), "-Tile.bmp");
    };
    registry.Add(std::move(panel));

    processing::Operation one;
    one.name = "tile";
    one.summary = "One tile image of a frame at a tile scale (BMP)";
    one.params = {
        {"frame", "0", "frame number", false, false},
        {"scale", "1", "tile scale (used by interpolated tiles)", false, false},
        color,
        {"bmp", "", "the tile BMP (default -Tile1.bmp)", false, true},
    };
    one.run = [](OperationContext& ctx) {
        std::unique_ptr<CTovrelleDoc> doc = DocumentOf(ctx);
        if (!doc)
            return OperationStatus::Failed;
        const int frame = ctx.params.Int("frame");
        const double scale = ctx.params.Double("scale");
        // The negated form also refuses NaN, for which both comparisons are false.
        if (!(scale > 0 && scale <= 8))
            throw processing::UsageError("scale must lie in (0, 8]");
        // On success the picture is left in doc->m_tile, which is what gets written below.
        if (!doc->RenderTile(frame, scale))
            throw processing::UsageError("frame outside the measurement");
        return WriteBmp(ctx, doc->m_tile, "-Tile1.bmp");
    };
    registry.Add(std::move(one));
}
