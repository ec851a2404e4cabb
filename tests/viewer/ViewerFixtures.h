// Small data files of every format the viewer summarises, written from their
// documented byte layouts.
#pragma once

#include "platform/ByteRecord.h"
#include "support/TestEnv.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewerfx {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Holvex01: 2 bytes, int16 frame count, 128-byte header (+4 flags, +6 exponent,
// +22 averaging, +76 comment).
inline void WriteDml(const fs::path& p, std::int16_t frames, std::int16_t flags, int averaging,
                     std::uint8_t exponent, const std::string& comment, std::size_t extra = 64)
{
    Bytes b(4 + 128 + extra, 0);
    rec::Put<std::int16_t>(b, 2, frames);
    std::span<std::uint8_t> h(b.data() + 4, 128);
    rec::Put<std::int16_t>(h, 4, flags);
    h[6] = exponent;
    rec::Put<std::int16_t>(h, 22, std::int16_t(averaging));
    rec::PutChars(h, 76, 40, comment);
    testenv::WriteFile(p, b);
}

// RizoVav02: as Holvex01 with a 150-byte header (+124 width, +126 height).
inline void WriteDmm(const fs::path& p, std::int16_t frames, int w, int h, int averaging,
                     const std::string& comment)
{
    Bytes b(4 + 150 + 16, 0);
    rec::Put<std::int16_t>(b, 2, frames);
    std::span<std::uint8_t> hd(b.data() + 4, 150);
    rec::Put<std::int16_t>(hd, 22, std::int16_t(averaging));
    rec::PutChars(hd, 76, 40, comment);
    rec::Put<std::int16_t>(hd, 124, std::int16_t(w));
    rec::Put<std::int16_t>(hd, 126, std::int16_t(h));
    testenv::WriteFile(p, b);
}

// Ziziruze: 64 bytes, then 190 (+6 exponent, +63 comment, +166 frames).
inline void WriteFrm(const fs::path& p, std::int16_t exponent, std::int16_t frames,
                     const std::string& comment)
{
    Bytes b(64 + 190 + 8, 0);
    std::span<std::uint8_t> h(b.data() + 64, 190);
    rec::Put<std::int16_t>(h, 6, exponent);
    rec::PutChars(h, 63, 100, comment);
    rec::Put<std::int16_t>(h, 166, frames);
    testenv::WriteFile(p, b);
}

// Unified Form: 256-byte ".gsh" path, then RmGeometry.
inline void WriteGsd(const fs::path& p, const std::string& gshPath, int w, int h,
                     std::uint16_t frames, float averaging)
{
    Bytes b(256 + 72 + 32, 0);
    rec::PutChars(b, 0, 256, gshPath);
    rec::Put<std::int16_t>(b, 256 + 8, std::int16_t(w));
    rec::Put<std::int16_t>(b, 256 + 10, std::int16_t(h));
    rec::Put<std::uint16_t>(b, 256 + 12, frames);
    rec::Put<float>(b, 256 + 24, averaging);
    testenv::WriteFile(p, b);
}

// A TIFF of `pages` 16-bit grey pages (w x h, photometric 1); `nextOf` may
// redirect the chain (a page's next offset) to build cycles; `bigEndian`
// writes "MM".
struct TiffLayout {
    int w = 4, h = 3, pages = 2, bits = 16, photometric = 1;
    bool bigEndian = false;
    int cycleTo = -1;        // last page points back to this page
    int otherSizePage = -1;  // this page is one column wider
    int extraEntries = 0;    // entries of an unknown tag added to each page
    // Width and height entries written as LONG with these values when given
    // (the pixels stay w x h).
    std::optional<std::uint32_t> tagWidth, tagHeight;
    // An entry of one page written with another type and count (its value
    // field as before: a SHORT's 16 bits, any other type's 32).
    struct Retype {
        std::uint16_t tag, type;
        std::uint32_t count;
        int page = 0;
    };
    std::vector<Retype> retype;
    // Pixel i (row after row) of page p; 100 p + i when not given.
    std::function<std::uint16_t(int page, int i)> value;
};

inline Bytes TiffBytes(const TiffLayout& s)
{
    Bytes b;
    const bool be = s.bigEndian;
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        if (b.size() < at + 2)
            b.resize(at + 2, 0);
        b[at] = std::uint8_t(be ? v >> 8 : v);
        b[at + 1] = std::uint8_t(be ? v : v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        if (b.size() < at + 4)
            b.resize(at + 4, 0);
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (be ? 3 - i : i)));
    };
    b.resize(8, 0);
    b[0] = b[1] = be ? 'M' : 'I';
    put16(2, 42);
    std::vector<std::size_t> dirAt, nextAt;
    for (int p = 0; p < s.pages; ++p) {
        const int w = p == s.otherSizePage ? s.w + 1 : s.w;
        const std::size_t pixels = b.size();
        b.resize(pixels + std::size_t(w * s.h * 2), 0);
        for (int i = 0; i < w * s.h; ++i)
            put16(pixels + std::size_t(i) * 2, s.value ? s.value(p, i) : std::uint16_t(100 * p + i));
        if (b.size() % 2)
            b.push_back(0);
        struct E {
            std::uint16_t tag, type;
            std::uint32_t count, value;
        };
        std::vector<E> es = {s.tagWidth ? E{256, 4, 1, *s.tagWidth} : E{256, 3, 1, std::uint32_t(w)},
                             s.tagHeight ? E{257, 4, 1, *s.tagHeight}
                                         : E{257, 3, 1, std::uint32_t(s.h)},
                             {258, 3, 1, std::uint32_t(s.bits)},
                             {262, 3, 1, std::uint32_t(s.photometric)},
                             {273, 4, 1, std::uint32_t(pixels)},
                             {277, 3, 1, 1},
                             {278, 3, 1, std::uint32_t(s.h)},
                             {279, 4, 1, std::uint32_t(w * s.h * 2)}};
        for (int k = 0; k < s.extraEntries; ++k)
            es.push_back({std::uint16_t(40000 + k), 3, 1, 0});
        for (const TiffLayout::Retype& r : s.retype)
            for (E& e : es)
                if (r.page == p && e.tag == r.tag) {
                    e.type = r.type;
                    e.count = r.count;
                }
        const std::size_t at = b.size();
        dirAt.push_back(at);
        put16(at, std::uint16_t(es.size()));
        for (std::size_t k = 0; k < es.size(); ++k) {
            const std::size_t e = at + 2 + k * 12;
            put16(e, es[k].tag);
            put16(e + 2, es[k].type);
            put32(e + 4, es[k].count);
            if (es[k].type == 3) {
                put16(e + 8, std::uint16_t(es[k].value));
                put16(e + 10, 0);
            } else {
                put32(e + 8, es[k].value);
            }
        }
        nextAt.push_back(at + 2 + es.size() * 12);
        put32(nextAt.back(), 0);
    }
    put32(4, std::uint32_t(dirAt[0]));
    for (int p = 0; p + 1 < s.pages; ++p)
        put32(nextAt[std::size_t(p)], std::uint32_t(dirAt[std::size_t(p + 1)]));
    if (s.cycleTo >= 0)
        put32(nextAt.back(), std::uint32_t(dirAt[std::size_t(s.cycleTo)]));
    return b;
}

inline void WriteTiff(const fs::path& p, const TiffLayout& s)
{
    testenv::WriteFile(p, TiffBytes(s));
}

// A one-page TIFF (`first`) whose directory names a chain of `count`
// directories 12 bytes apart, each claiming `claimed` entries, so that each
// one's entries run over the ones after it. Each directory's next offset
// (after its claimed entries) names the directory after it (the last names
// none), or with `backward` the first directory names the last and each
// names the one before it. With `pages` the entries they share describe
// pages of the first page's size (width, height, 16 bits, one sample, over
// and over), so that each directory the walk meets is a good page; the
// claimed count must then exceed the directory count by at least 3.
struct ChainLayout {
    TiffLayout first;
    int count = 2000;
    std::uint16_t claimed = 65535;
    bool backward = false;
    bool pages = false;
};

inline Bytes ChainTiffBytes(const ChainLayout& c)
{
    TiffLayout one = c.first;
    one.pages = 1;
    Bytes b = TiffBytes(one);
    const bool be = one.bigEndian;
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (be ? bytes - 1 - i : i)));
    };
    const std::size_t firstNext = b.size() - 4;  // the page's next offset ends the file
    const std::size_t d0 = b.size();
    auto dir = [&](int k) { return std::uint32_t(d0 + 12 * std::size_t(k)); };
    b.resize(d0 + 12 * std::size_t(c.count - 1) + 6 + 12 * std::size_t(c.claimed), 0);
    // The shared entries: entry m of directory k is entry m + k of the run
    // that starts after the first directory's count; the entries from the
    // claimed count on hold the next offsets.
    const std::uint16_t tags[4][2] = {{256, std::uint16_t(one.w)}, {257, std::uint16_t(one.h)},
                                      {258, 16}, {277, 1}};
    for (int m = 0; c.pages && m < c.claimed; ++m) {
        const std::size_t e = d0 + 2 + 12 * std::size_t(m);
        put(e, tags[m % 4][0], 2);
        put(e + 2, 3, 2);
        put(e + 4, 1, 4);
        put(e + 8, tags[m % 4][1], 2);
    }
    for (int k = 0; k < c.count; ++k) {
        put(dir(k), c.claimed, 2);
        const std::uint32_t next = c.backward ? (k > 0 ? dir(k - 1) : 0)
                                              : (k + 1 < c.count ? dir(k + 1) : 0);
        put(dir(k) + 2 + 12 * std::size_t(c.claimed), next, 4);
    }
    put(firstNext, c.backward ? dir(c.count - 1) : dir(0), 4);
    return b;
}

// TIFF files whose sizes or directory chains the file cannot hold, as the
// viewers' readers meet them.

// Two 4 x 3 pages whose width entry says 2^31 (a LONG, negative as an int)
// and height 1.
inline Bytes WideTiff()
{
    TiffLayout s;
    s.tagWidth = 2147483648u;
    s.tagHeight = 1;
    return TiffBytes(s);
}

// Three pages of width 0.
inline Bytes ZeroWidthTiff()
{
    TiffLayout s;
    s.w = 0;
    s.pages = 3;
    return TiffBytes(s);
}

// About 1 MB: a big-endian first page of 0 x 0 and 21,800 directories 12
// bytes apart, each claiming 65,535 entries.
inline Bytes ZeroPageChainTiff()
{
    ChainLayout c;
    c.first.w = c.first.h = 0;
    c.first.bigEndian = true;
    c.count = 21800;
    return ChainTiffBytes(c);
}

// A good first page and 2000 directories 12 bytes apart, each claiming
// 65,535 entries and naming the next one (or with `backward` the one before
// it).
inline Bytes OverlappingChainTiff(bool backward)
{
    ChainLayout c;
    c.backward = backward;
    return ChainTiffBytes(c);
}

// 2000 good pages whose directories share their entries, each naming the one
// before it: more directory bytes than the file holds.
inline Bytes SharedEntriesChainTiff()
{
    ChainLayout c;
    c.claimed = 2004;
    c.backward = true;
    c.pages = true;
    return ChainTiffBytes(c);
}

// "huge.rsh" in the folder: a Sarnex header (sampling time 0.8 ms,
// averaging 3, comment "huge", two listed frame files) that runs on with
// zeros to 2 GB, its list's last line a run of zeros; and the reference
// image "huge.rsm" it lists. Returns the header's path.
inline fs::path WriteGigabyteRsh(const fs::path& folder)
{
    testenv::WriteSparseFile(folder / "huge.rsh",
                             "sample_time=0.8msec\r\naverage=3\r\ncmnt=huge\r\nData-File-List\r\n"
                             "huge.rsm\r\nr0.rsd\r\nr1.rsd\r\n",
                             std::uintmax_t(2) << 30);
    testenv::WriteFile(folder / "huge.rsm", Bytes(25600 + 10, 0));
    return folder / "huge.rsh";
}

}  // namespace viewerfx
