/*
 * Registers one operation that runs a data file through ReadThumbnail and RenderGrayImage,
 * publishes the tile's texts and geometry as results, and saves the picture only if the read
 * succeeded.
 */
#include "thumbnails/ThumbnailOperations.h"

#include "canvas/ImageFile.h"
#include "platform/MessageReport.h"
#include "processing/CalcOperation.h"
#include "thumbnails/ThumbnailReaders.h"

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>

namespace thumbs {

void RegisterThumbnailOperations(processing::OperationRegistry& registry)
{
    processing::Operation op;
    op.name = "thumbnail";
    op.summary = "The thumbnail browser's tile of a data file: its grey picture as BMP and its "
                 "info line";
    op.params = {
        {"file", "", "the data file", true, false},
        {"picture", "", "the grey picture (BMP)", true, true},
    };
    // The input comes from the "file" parameter, read inside run.
    op.needsData = false;
    op.run = [](processing::OperationContext& ctx) {
        const std::string path = ctx.params.Text("file");
        const Thumbnail t = ReadThumbnail(path);
        // Reported before the status check, so a failed read still explains itself.
        for (const std::string& m : t.messages)
            msg::Report(m);
        // Both calls must use the same tile size: a large frame keeps only the samples for the
        // size it was read at, and renders empty at another.
        const GrayPicture p = RenderGrayImage(t);
        const std::string name = std::filesystem::path(path).filename().string();
        // Filled before the failure return, so a failed read still gives ok = false and a frame
        // count of 0.
        ctx.results["ok"] = t.ok;
        ctx.results["info"] = QString::fromStdString(TileInfo(t));
        ctx.results["caption"] = QString::fromStdString(TileCaption(name, t));
        ctx.results["comment"] = QString::fromStdString(t.comment);
        ctx.results["gain"] = p.gain;
        ctx.results["left"] = p.left;
        ctx.results["top"] = p.top;
        ctx.results["width"] = p.image.width();
        ctx.results["height"] = p.image.height();
        if (!t.ok)
            return processing::OperationStatus::Failed;
        const std::string out = ctx.params.Text("picture");
        // An empty string from Save means success.
        if (!imagefile::Save(p.image, out, "BMP").empty()) {
            msg::Report("Error: File can not open! " + out);
            return processing::OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(out);
        return processing::OperationStatus::Done;
    };
    registry.Add(std::move(op));
}

}  // namespace thumbs
