/*
 * Registers the viewer-list operation, which lists a folder, sorts the rows if asked, and gives
 * them out twice: as JSON results and as a CSV file. Both come from the same sorted rows, so their
 * order agrees. The run function captures nothing and takes its input from the context, so it can
 * outlive the function that registers it.
 */
#include "viewer/ViewerOperations.h"

#include "processing/CalcOperation.h"
#include "viewer/DataFileList.h"

#include <QJsonArray>
#include <QJsonObject>

namespace viewer {

void RegisterViewerOperations(processing::OperationRegistry& registry)
{
    processing::Operation op;
    op.name = "viewer-list";
    op.summary = "The data files of a folder for a data kind with their header summaries "
                 "(the viewer's list) and the list's CSV";
    op.params = {
        {"folder", "", "the folder to list", true, false},
        {"kind", "1", "0 Sarnex, 1 Holvex01, 2 RizoVav02, 3 Unified Form, 4 Ziziruze, 5 TIFF, 6 ALL",
         false, false},
        {"sort", "", "column numbers clicked in order, e.g. 3,3 (0 Name .. 5 Comment)", false,
         false},
        {"csv", "", "the list's CSV file", true, true},
    };
    op.needsData = false;
    op.run = [](processing::OperationContext& ctx) {
        const std::string folder = ctx.params.Text("folder");
        std::vector<DataListRow> rows = ListFolder(folder, ctx.params.Int("kind"));
        // One sorter takes the clicks in the order given, so 3,3 is two clicks on column 3;
        // without sort the order from ListFolder stays.
        if (ctx.params.Given("sort")) {
            ListSorter sorter;
            for (const std::int32_t c : ctx.params.IntList("sort"))
                sorter.Click(rows, c);
        }
        QJsonArray list;
        for (const DataListRow& r : rows) {
            QJsonObject o;
            o["name"] = QString::fromStdString(r.name);
            o["size"] = QString::fromStdString(r.texts[kColSize]);
            o["frames"] = QString::fromStdString(r.texts[kColFrm]);
            o["averaging"] = QString::fromStdString(r.texts[kColAve]);
            o["comment"] = QString::fromStdString(r.texts[kColComment]);
            o["date"] = QString::fromStdString(r.texts[kColDate]);
            list.append(o);
        }
        ctx.results["rows"] = list;
        const std::string csv = ctx.params.Text("csv");
        // The rows are already in the results, so a failed export still leaves them there; the CSV
        // counts as written only after success.
        if (!ExportListCsv(csv, rows))
            return processing::OperationStatus::Failed;
        ctx.filesWritten.push_back(csv);
        return processing::OperationStatus::Done;
    };
    registry.Add(std::move(op));
}

}  // namespace viewer
