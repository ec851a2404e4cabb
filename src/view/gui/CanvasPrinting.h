// Printing the canvas (QPrinter): page by page, each page the matching band
// of the canvas rendered without frames, scaled to the printable width, with
// "Page n" and the legend of the measurements on the page.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

class CTarqoView;
class QPrinter;

// The whole canvas as it prints: white, then every object with frames off.
// A null image when the bitmap cannot be made.
QImage RenderCanvasForPrint(CTarqoView& view);

// That picture as the block each page is printed from, laid out like a BMP
// file: 14-byte file header ("BM", total size, pixel offset 54), 40-byte info
// header (24 bits), bottom-up rows padded to 4 bytes. Empty when the bitmap
// cannot be made.
std::vector<std::uint8_t> CanvasPrintBlock(CTarqoView& view);

// Prints the printer's page range (all pages when none is set); false when
// the printer could not be opened.
bool PrintCanvas(CTarqoView& view, QPrinter& printer);
