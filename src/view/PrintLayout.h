// The printed pages of the canvas, widget-free: how many pages a canvas
// prints, and where one page's picture, its "Page n" label and its legend
// lines stand on the printer page (device units).
#pragma once

#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

namespace view {

// 1 for a canvas of at most 800 rows, else its page count.
int PrintPageCount(int canvasHeight, int canvasPages);

// What the legend shows of one measurement of the canvas.
struct PrintedData {
    QPoint position;                  // canvas position of the measurement
    std::string name;                 // display name
    std::string path;                 // data-file path
    std::vector<std::string> header;  // header text lines
};

struct PrintText {
    int x = 0;
    int y = 0;  // baseline
    std::string text;
    bool operator==(const PrintText&) const = default;
};

struct PrintPage {
    int pageHeight = 0;  // canvas rows of one printed page
    QRect source;        // canvas rows printed on this page
    QRect dest;          // where they go on the printer page
    PrintText label;     // "Page n", right-aligned at label.x
    std::vector<PrintText> legend;
};

struct PrintMetrics {
    int width = 0;       // printable width
    int height = 0;      // printable height (landscape when below the width)
    int lineHeight = 0;  // font height plus external leading
    std::function<int(const std::string&)> textWidth;
};

// Page `page` (1-based) of a canvas. Landscape pages leave one legend line
// per measurement below the picture and write the lines of this page's
// measurements upwards from 50 units above the bottom; portrait pages write
// each measurement's line, then its header lines flowed into rows, below the
// picture, dropping the rest of a measurement's header once its rows reach
// maxRows - 2 (maxRows: the rows left for each measurement).
PrintPage LayoutPrintPage(int page, const PrintMetrics& metrics, int canvasWidth,
                          int canvasHeight, int canvasPages, const std::vector<PrintedData>& data);

}  // namespace view
