// A folder of data sets as a camera workstation holds them: .gsd with .gsh,
// Sarnex .rsh sets, Holvex01 .dml files and 16-bit TIFF stacks of 20 pages,
// in equal shares, 128 x 128 images. Shared by the viewer's list and the
// thumbnail browser's benchmarks.
#pragma once

#include "BenchSupport.h"
#include "platform/ByteRecord.h"
#include "support/TestEnv.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace benchfolder {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds a little-endian TIFF in memory, with the pixels of a page first and its directory behind
// them. Offsets are taken from the growing buffer, so the order of the resizes fixes the layout.
inline Bytes Tiff128(int pages)
{
    const int w = 128, h = 128;
    Bytes b(8, 0);
    b[0] = b[1] = 'I';
    rec::Put<std::uint16_t>(b, 2, 42);
    std::vector<std::size_t> nexts;
    for (int p = 0; p < pages; ++p) {
        const std::size_t pix = b.size();
        b.resize(pix + std::size_t(w * h * 2), 0);
        for (int i = 0; i < w * h; ++i)
            rec::Put<std::uint16_t>(b, pix + std::size_t(i) * 2, std::uint16_t(1000 + (i * 7 + p) % 900));
        // Page 0 has its pixels at 8 and 32768 bytes of them, so its directory starts at 32776.
        // The file header points to this first directory, and the later ones are linked from the
        // page before.
        const std::size_t at = b.size();
        if (p == 0)
            rec::Put<std::uint32_t>(b, 4, std::uint32_t(at));
        else
            rec::Put<std::uint32_t>(b, nexts.back(), std::uint32_t(at));
        // Each row is tag, field type and value, where type 3 is a 16-bit and type 4 a 32-bit
        // number. The tags rise, as TIFF demands, and the whole page is one strip.
        const std::uint32_t e[8][3] = {{256, 3, 128}, {257, 3, 128}, {258, 3, 16}, {262, 3, 1},
                                       {273, 4, std::uint32_t(pix)}, {277, 3, 1}, {278, 3, 128},
                                       {279, 4, std::uint32_t(w * h * 2)}};
        // Two bytes of count, eight entries of 12 and a link of 4 make 102 bytes. They start as
        // zero, so the last page's link stays 0 and ends the chain.
        b.resize(at + 2 + 8 * 12 + 4, 0);
        rec::Put<std::uint16_t>(b, at, 8);
        for (int k = 0; k < 8; ++k) {
            const std::size_t o = at + 2 + std::size_t(k) * 12;
            rec::Put<std::uint16_t>(b, o, std::uint16_t(e[k][0]));
            rec::Put<std::uint16_t>(b, o + 2, std::uint16_t(e[k][1]));
            rec::Put<std::uint32_t>(b, o + 4, 1);
            // A 16-bit value fills the first half of the 4-byte field, and the other half stays
            // zero.
            if (e[k][1] == 3)
                rec::Put<std::uint16_t>(b, o + 8, std::uint16_t(e[k][2]));
            else
                rec::Put<std::uint32_t>(b, o + 8, e[k][2]);
        }
        // The link of page 0 lies at 32776 + 98 = 32874, and the next page patches it once its own
        // directory offset is known.
        nexts.push_back(at + 2 + 8 * 12);
    }
    return b;
}

// Writes the sets into its own temporary folder, the kind chosen by the set number modulo 4, so
// 500 sets give 125 of each. The list names one file per set and leaves out companions such as
// .gsh and .rsm.
struct DataSetFolder {
    testenv::TempDir dir;
    std::vector<std::string> listed;  // the files a listing of "ALL" shows

    explicit DataSetFolder(int sets)
    {
        const int frames = 4;
        Bytes image(128 * 128 * 2);
        // The index counts bytes in steps of two, so the values run over the even numbers from 500
        // to 798.
        for (std::size_t i = 0; i < image.size(); i += 2)
            rec::Put<std::int16_t>(image, i, std::int16_t(500 + i % 300));
        // The 20-page stack is built once and written unchanged for every fourth set.
        const Bytes tiff = Tiff128(20);
        for (int s = 0; s < sets; ++s) {
            const std::string base = "set" + std::to_string(s);
            switch (s % 4) {
            case 0: {
                // Room for the 972-byte header and one image more than the frame count: 972 + 5 x
                // 32768 = 164812 bytes. The first image is filled below, the rest stays zero.
                Bytes g(972 + image.size() * (frames + 1), 0);
                rec::PutChars(g, 0, 256, (dir / (base + ".gsh")).string());
                rec::Put<std::int16_t>(g, 256, 128);
                rec::Put<std::int16_t>(g, 258, 128);
                rec::Put<std::int16_t>(g, 264, 128);
                rec::Put<std::int16_t>(g, 266, 128);
                rec::Put<std::uint16_t>(g, 268, frames);
                rec::Put<std::int16_t>(g, 276, 1);
                rec::Put<float>(g, 280, 1.0f);
                rec::Put<float>(g, 284, 1.0f);
                std::copy(image.begin(), image.end(), g.begin() + 972);
                testenv::WriteFile(dir / (base + ".gsd"), g);
                testenv::WriteFile(dir / (base + ".gsh"),
                                   "DataName = x\r\nCmt: bench set\r\n");
                listed.push_back(base + ".gsd");
                break;
            }
            case 1: {
                testenv::WriteFile(dir / (base + ".rsh"),
                                   "sample_time=1.0msec\r\naverage=1\r\ncmnt=bench\r\n"
                                   "Data-File-List\r\n" + base + ".rsm\r\n" + base + "(0).rsd\r\n");
                // Takes the first 25600 of the image's 32768 bytes, so the copy stays inside the
                // source.
                Bytes rsm(25600, 0);
                std::copy(image.begin(), image.begin() + 25600, rsm.begin());
                testenv::WriteFile(dir / (base + ".rsm"), rsm);
                testenv::WriteFile(dir / (base + "(0).rsd"), std::string(1024, '\0'));
                listed.push_back(base + ".rsh");
                break;
            }
            case 2: {
                Bytes d(136 * 136 * 2 * 2, 0);
                rec::Put<std::int16_t>(d, 2, frames);
                rec::Put<std::int16_t>(d, 4 + 4, 16);
                rec::Put<std::int16_t>(d, 4 + 8, 100);
                rec::Put<std::int16_t>(d, 4 + 22, 1);
                testenv::WriteFile(dir / (base + ".dml"), d);
                listed.push_back(base + ".dml");
                break;
            }
            default:
                testenv::WriteFile(dir / (base + ".tif"), tiff);
                listed.push_back(base + ".tif");
                break;
            }
        }
    }
};

}  // namespace benchfolder
