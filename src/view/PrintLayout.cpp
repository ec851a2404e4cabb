/*
 * Fits one page's strip of the canvas to the printer page and places its label and legend around
 * it. The page count fixes the strip's height, the smaller of the two scales fixes the picture's
 * size without distorting it, and a portrait legend starts where the picture ends. Nothing is kept
 * between calls, so pages can be laid out in any order.
 */
#include "view/PrintLayout.h"

#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace view {

namespace {

constexpr int kMargin = 50;

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

int PrintPageCount(int canvasHeight, int canvasPages)
{
    return canvasHeight <= 800 ? 1 : std::max(1, canvasPages);
}

PrintPage LayoutPrintPage(int page, const PrintMetrics& m, int canvasWidth, int canvasHeight,
                          int canvasPages, const std::vector<PrintedData>& data)
{
    PrintPage out;
    const int n = int(data.size());
    const int pages = PrintPageCount(canvasHeight, canvasPages);
    out.pageHeight = canvasHeight / pages;
    const bool landscape = m.height < m.width;
    const float sx = float(m.width) / float(std::max(1, canvasWidth));
    // Landscape gives up one line for each measurement of the whole canvas, not only this page's:
    // height 2000 with 3 measurements and lines of 40 leaves 1880.
    const float sy = landscape
                         ? float(m.height - m.lineHeight * n) / float(std::max(1, out.pageHeight))
                         : float(m.height) / float(std::max(1, out.pageHeight));
    const float scale = std::min(sx, sy);
    const int destW = TruncF(float(canvasWidth) * scale);
    const int destH = TruncF(float(out.pageHeight) * scale);
    out.dest = QRect((m.width - destW) / 2, 0, destW, destH);
    out.source = QRect(0, (page - 1) * out.pageHeight, canvasWidth, out.pageHeight);
    out.label = {destW, destH - m.lineHeight, text::FormatC("Page %d", page)};

    // The band of this page among the canvas pages.
    const int band = canvasHeight / std::max(1, canvasPages);
    // Both ends count, so a measurement exactly on the boundary between two bands is listed on
    // both pages.
    auto onPage = [&](const PrintedData& d) {
        const QPoint p = d.position;
        return p.x() >= 0 && p.x() <= canvasWidth && p.y() >= (page - 1) * band &&
               p.y() <= page * band;
    };
    auto legendText = [](const PrintedData& d) { return d.name + " = " + d.path + " "; };

    if (landscape) {
        int y = m.height - kMargin;
        for (const PrintedData& d : data) {
            if (onPage(d))
                out.legend.push_back({kMargin, y, legendText(d)});
            // A skipped measurement still uses up its line, so each keeps the same height on every
            // page.
            y -= m.lineHeight;
        }
        return out;
    }

    const int lineH = std::max(1, m.lineHeight);
    // Height 3000, picture 2000, lines of 40 and 3 measurements: 960 / 40 = 24, then 24 / 3 = 8,
    // so a header stops at its sixth wrap.
    const int maxRows = n == 0 ? 1 : ((m.height - destH - lineH) / lineH) / n;
    int y = destH;
    for (const PrintedData& d : data) {
        if (!onPage(d))
            continue;
        out.legend.push_back({kMargin, y, legendText(d)});
        y += lineH;
        int x = kMargin;
        int rows = 0;
        for (const std::string& line : d.header) {
            const std::string piece = TrimRight(line) + "  ";
            const int w = m.textWidth ? m.textWidth(piece) : int(piece.size());
            if (x + w > m.width) {
                y += lineH;
                ++rows;
                if (rows >= maxRows - 2)
                    break;
                x = kMargin;
            }
            out.legend.push_back({x, y, piece});
            x += w;
        }
        y += 2 * lineH;
    }
    return out;
}

}  // namespace view
