// Multi-page TIFF files written byte by byte: the 14-byte start (header and
// the three 8s of the RGB bits per sample), the pages, then one 126-byte
// directory of ten entries per page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRmData;

namespace exporting {

struct TiffPageFormat {
    std::uint16_t width = 0, height = 0;
    bool rgb = true;  // 3 x 8 bits, else 16-bit grey
    std::uint32_t PageBytes() const { return std::uint32_t(width) * height * (rgb ? 3u : 2u); }
};

// The 14-byte start for `pages` pages.
std::vector<std::uint8_t> TiffStart(const TiffPageFormat& f, std::uint32_t pages);
// The directories of `pages` pages.
std::vector<std::uint8_t> TiffDirectories(const TiffPageFormat& f, std::uint32_t pages);
// Whether every offset of such a file fits the 32-bit fields.
bool TiffFits(const TiffPageFormat& f, std::uint64_t pages);

// Writes the file: `page(i, bytes)` fills page i (PageBytes() bytes, rows
// from the top). false when the file cannot be written or a page cannot be
// made; the caller shows its message. No file is left behind on failure.
// With `parallelPages` pages are made by several threads at once (`page`
// must then be safe to call so); either way the pages are made while earlier
// ones are written.
bool WriteMultiPageTiff(const std::string& path, const TiffPageFormat& f, std::uint32_t pages,
                        const std::function<bool(std::uint32_t, std::uint8_t*)>& page,
                        bool parallelPages = false);

// The 16-bit grey file of the displayed range: the background inside the ROI,
// then background + trunc((frame + 0.5) / averaging) (16 bits, wrapping) per
// export frame. Shows "Error[VIEW 0171]: Tiff File Open Error :<path>" and
// answers false when the file cannot be written.
bool ExportMultiTiffGray16(const CRmData& data, const std::string& path);

}  // namespace exporting
