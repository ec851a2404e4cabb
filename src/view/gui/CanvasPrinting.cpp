/*
 * Turns the canvas into printed pages. PrintCanvas collects the printer's metrics and the texts of
 * the measurements, has view::LayoutPrintPage place each page, and draws the band that layout
 * names out of a bitmap of the whole canvas. The bitmap comes from RenderCanvasForPrint by way of
 * CanvasPrintBlock, whose BMP bytes are decoded again before drawing.
 */
#include "view/gui/CanvasPrinting.h"

#include "canvas/DibBuffer.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/PrintLayout.h"
#include "view/gui/CTarqoView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

QImage RenderCanvasForPrint(CTarqoView& view)
{
    QImage canvas = imagefile::NewImage(view.CanvasWidth(), view.CanvasHeight(), QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    view.RenderRect(p, QRect(0, 0, view.CanvasWidth(), view.CanvasHeight()), false);
    return canvas;
}

std::vector<std::uint8_t> CanvasPrintBlock(CTarqoView& view)
{
    const QImage canvas = RenderCanvasForPrint(view);
    if (canvas.isNull())
        return {};
    return DibBuffer::FromQImage(canvas).EncodeBmp();
}

bool PrintCanvas(CTarqoView& view, QPrinter& printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Measured against the printer, so text widths and line height share the units of the page
    // size. textWidth keeps a reference to fm, which must therefore outlive metrics.
    const QFontMetrics fm(p.font(), &printer);
    view::PrintMetrics metrics;
    metrics.width = printer.width();
    metrics.height = printer.height();
    metrics.lineHeight = fm.height() + fm.leading();
    metrics.textWidth = [&fm](const std::string& s) {
        return fm.horizontalAdvance(QString::fromStdString(s));
    };
    std::vector<view::PrintedData> data;
    for (const auto& d : view.GetDataList()) {
        view::PrintedData pd;
        pd.position = d->GetPosition();
        pd.name = d->GetName();
        pd.path = d->GetPath();
        d->GetHeaderText(pd.header);
        data.push_back(std::move(pd));
    }
    const int pages = view::PrintPageCount(view.CanvasHeight(), view.CanvasPages());
    // A bound of 0 counts as not set. With 3 pages, a range of 2 to 9 prints pages 2 and 3; a
    // range that starts past the last page skips the loop and still returns true.
    const int from = printer.fromPage() > 0 ? std::max(1, printer.fromPage()) : 1;
    const int to = printer.toPage() > 0 ? std::min(pages, printer.toPage()) : pages;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        const view::PrintPage layout = view::LayoutPrintPage(
            page, metrics, view.CanvasWidth(), view.CanvasHeight(), view.CanvasPages(), data);
        // Every page renders the canvas anew into the block it prints from.
        const std::vector<std::uint8_t> block = CanvasPrintBlock(view);
        const QImage canvas =
            block.empty() ? QImage()
                          : QImage::fromData(block.data(), int(block.size()), "BMP");
        // The failed page stays blank; the next pass still calls newPage, so later pages keep
        // their places.
        if (canvas.isNull()) {
            msg::Report("Error[VIEW 0150]: bitmap Copy Failed!");
            continue;
        }
        p.drawImage(layout.dest, canvas, layout.source);
        const QString label = QString::fromStdString(layout.label.text);
        // label.x is the right edge of the page label, hence the subtraction of its width.
        p.drawText(layout.label.x - fm.horizontalAdvance(label), layout.label.y, label);
        for (const view::PrintText& t : layout.legend)
            p.drawText(t.x, t.y, QString::fromStdString(t.text));
    }
    p.end();
    return true;
}
