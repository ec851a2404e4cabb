#include "thumbnails/ThumbnailReaders.h"

#include "canvas/NewImage.h"
#include "data/Holvex01ImageSize.h"
#include "data/SarnexReader.h"
#include "platform/RawFile.h"
#include "platform/ByteRecord.h"
#include "platform/TextFile.h"
#include "viewer/DataKind.h"
#include "viewer/DataSetFiles.h"
#include "viewer/TiffDirectories.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace thumbs {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct File {
    RawFile raw;
    bool ok;
    explicit File(const std::string& path) : ok(raw.Open(path)) {}
    // n bytes at the current position; false when fewer are there.
    bool Read(Bytes& out, std::size_t n)
    {
        out.assign(n, 0);
        return ok && raw.Read(out.data(), n) == n;
    }
};

// Text from `offset` up to the first zero byte before `end`.
std::string CText(const Bytes& b, std::size_t offset, std::size_t end)
{
    std::string s;
    for (std::size_t i = offset; i < end && i < b.size() && b[i] != 0; ++i)
        s += char(b[i]);
    return s;
}

std::string ReplaceInName(const std::string& path, const std::string& from, const std::string& to)
{
    const auto slash = path.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(at);
    for (std::size_t p = name.find(from); p != std::string::npos; p = name.find(from, p + to.size()))
        name.replace(p, from.size(), to);
    return path.substr(0, at) + name;
}

// Where the picture of a W x H region in a w x h tile takes its samples:
// per picture row (bottom first) the region rows rb and ra = rb - 1 with
// the row weight, per picture column the region column c (and c + 1) with
// the column weight.
struct PicturePlan {
    double m = 0;
    int o = 0, r = 0;
    struct Row {
        int ti, rb, ra;
        float ft;
    };
    struct Column {
        int uj, c;
        float fu;
    };
    std::vector<Row> rows;        // k = 0 .. r - 1
    std::vector<Column> columns;  // j = -(o / 2) .. o - o / 2 - 1
};

PicturePlan PlanPicture(int W, int H, int w, int h)
{
    PicturePlan p;
    p.m = std::min({double(w - 40) / W, double(h - 40) / H, 3.0});
    p.o = int(W * p.m);
    if (p.o % 4)
        p.o += 4 - p.o % 4;
    p.r = int(H * p.m);
    if (p.o <= 0 || p.r <= 0)
        return p;
    const int halfW = W / 2, halfH = H / 2;
    for (int k = 0; k < p.r; ++k) {
        const int i = -(p.r / 2) + k;  // picture row from the bottom
        const float tf = float(double(i) / p.m);
        const int ti = tf > 0 ? int(tf) : int(tf) - 1;
        const int rb = (H - 1) - (ti + halfH);
        p.rows.push_back({ti, rb, rb - 1, tf - float(ti)});
    }
    for (int j = -(p.o / 2); j < p.o - p.o / 2; ++j) {
        const float uf = float(double(j) / p.m);
        const int uj = uf > 0 ? int(uf) : int(uf) - 1;
        p.columns.push_back({uj, uj + halfW, uf - float(uj)});
    }
    return p;
}

using ReadAtFn = std::function<bool(std::uint64_t, void*, std::size_t)>;

// Where a frame's int16 values lie in a file and what the reader does to
// them on the way.
struct FrameSource {
    ReadAtFn readAt;
    std::uint64_t size = 0;  // of the file
    std::uint64_t offset = 0;
    bool bigEndian = false;
    // Whether a range of the file lies in a hole of a sparse file
    // (RawFile::InHole); none: every byte is read.
    std::function<bool(std::uint64_t, std::uint64_t)> inHole;
    // Old Holvex01 files: every value from index 2 on becomes
    // (value / divisor) * 2; 0 for none.
    int divisor = 0;
    // Every region value becomes value - minimum + 1 (16 bits).
    bool shiftRegionToOne = false;
};

ReadAtFn ReaderOf(RawFile& raw)
{
    return [&raw](std::uint64_t offset, void* out, std::size_t n) {
        return raw.ReadAt(offset, out, n) == n;
    };
}

std::function<bool(std::uint64_t, std::uint64_t)> HolesOf(const RawFile& raw)
{
    return [&raw](std::uint64_t offset, std::uint64_t n) { return raw.InHole(offset, n); };
}

// The sorted, distinct values of `v` within 0 .. limit - 1.
std::vector<int> Within(std::vector<int> v, long long limit)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    v.erase(std::remove_if(v.begin(), v.end(), [&](int x) { return x < 0 || x >= limit; }),
            v.end());
    return v;
}

// The smallest and the largest of v[a .. e - 1] (32767 and -32768 when empty).
int Smallest(const std::int16_t* v, long long a, long long e)
{
    std::int16_t m = 32767;
    for (long long x = a; x < e; ++x) m = std::min(m, v[x]);
    return m;
}
int Largest(const std::int16_t* v, long long a, long long e)
{
    std::int16_t m = -32768;
    for (long long x = a; x < e; ++x) m = std::max(m, v[x]);
    return m;
}

// The frame of t's geometry, read in pieces of kFramePieceBytes: whole when
// it has at most kWholeFrameValues values, else only the rows and columns
// the picture of a w x h tile samples, with the largest value inside the
// gain's margin found on the way; a piece of such a frame inside a hole of
// the file is zeros, taken as such without reading it. false when the file
// holds less.
bool ReadFrame(const FrameSource& src, Thumbnail& t, int w, int h)
{
    if (t.width <= 0 || t.height <= 0)
        return false;
    const std::uint64_t width = std::uint64_t(t.width), height = std::uint64_t(t.height);
    const std::uint64_t n = width * height;
    if (src.offset > src.size || n > (src.size - src.offset) / 2)
        return false;
    const bool whole = n <= kWholeFrameValues;
    // The region and the gain's margin inside it, as frame columns and rows
    // (half-open; the margin is empty when the region is too small).
    const long long rx0 = t.roiX, rx1 = (long long)t.roiX + t.roiWidth;
    const long long ry0 = t.roiY, ry1 = (long long)t.roiY + t.roiHeight;
    const long long mx0 = rx0 + 10, mx1 = rx1 - 10, my0 = ry0 + 10, my1 = ry1 - 10;
    if (whole) {
        t.image.assign(std::size_t(n), 0);
    } else {
        const PicturePlan plan = PlanPicture(t.roiWidth, t.roiHeight, w, h);
        std::vector<int> rows, columns;
        for (const auto& r : plan.rows) {
            rows.push_back(t.roiY + r.rb);
            rows.push_back(t.roiY + r.ra);
        }
        for (const auto& c : plan.columns) {
            columns.push_back(t.roiX + c.c);
            columns.push_back(t.roiX + c.c + 1);
        }
        t.keptRows = Within(std::move(rows), t.height);
        t.keptColumns = Within(std::move(columns), t.width);
        t.keptForWidth = w;
        t.keptForHeight = h;
        t.image.assign(t.keptRows.size() * t.keptColumns.size(), 0);
    }
    // The values met inside the margin, when they are shifted at the end.
    std::vector<std::uint8_t> present(src.shiftRegionToOne && !whole ? 65536 : 0, 0);
    const bool holes = !whole && src.inHole;
    int minimum = 32767, maximum = -32768;

    const std::size_t pieceValues = kFramePieceBytes / 2;
    std::vector<std::uint8_t> bytes(pieceValues * 2);
    std::vector<std::int16_t> values(pieceValues);
    std::size_t keptRow = 0;
    for (std::uint64_t at = 0; at < n;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(pieceValues, n - at));
        // Zeros stay zeros on the way (byte order, the old files' division),
        // and the kept values start as zeros.
        const bool zeros = holes && src.inHole(src.offset + at * 2, count * 2);
        if (!zeros) {
            if (!src.readAt(src.offset + at * 2, bytes.data(), count * 2))
                return false;
            const std::uint8_t* b = bytes.data();
            if (src.bigEndian)
                for (std::size_t i = 0; i < count; ++i)
                    values[i] = std::int16_t(b[2 * i] << 8 | b[2 * i + 1]);
            else
                for (std::size_t i = 0; i < count; ++i)
                    values[i] = std::int16_t(b[2 * i] | b[2 * i + 1] << 8);
            if (src.divisor != 0)
                for (std::size_t i = at < 2 ? std::size_t(2 - at) : 0; i < count; ++i)
                    values[i] = std::int16_t((values[i] / src.divisor) * 2);
        }
        if (whole) {
            std::copy(values.begin(), values.begin() + std::ptrdiff_t(count),
                      t.image.begin() + std::ptrdiff_t(at));
            if (!src.shiftRegionToOne) {
                at += count;
                continue;
            }
        }
        // Row by row through the piece: the statistics and the kept values.
        for (std::size_t i = 0; i < count;) {
            const std::uint64_t index = at + i;
            const long long y = (long long)(index / width), x0 = (long long)(index % width);
            const std::size_t len =
                std::size_t(std::min<std::uint64_t>(width - std::uint64_t(x0), count - i));
            const long long x1 = x0 + (long long)len;
            const std::int16_t* at0 = values.data() + i;  // the value of column x is at0[x - x0]
            if (src.shiftRegionToOne && y >= ry0 && y < ry1) {
                const long long a = std::max(x0, rx0) - x0, e = std::min(x1, rx1) - x0;
                if (a < e)
                    minimum = std::min<int>(minimum, zeros ? 0 : Smallest(at0, a, e));
            }
            if (!whole && y >= my0 && y < my1) {
                const long long a = std::max(x0, mx0) - x0, e = std::min(x1, mx1) - x0;
                if (a < e && zeros && src.shiftRegionToOne)
                    present[0] = 1;
                else if (a < e && zeros)
                    maximum = std::max(maximum, 0);
                else if (src.shiftRegionToOne)
                    for (long long x = a; x < e; ++x) present[std::uint16_t(at0[x])] = 1;
                else
                    maximum = std::max<int>(maximum, Largest(at0, a, e));
            }
            if (!whole && !zeros) {
                while (keptRow < t.keptRows.size() && t.keptRows[keptRow] < y) ++keptRow;
                if (keptRow < t.keptRows.size() && t.keptRows[keptRow] == y) {
                    auto c = std::lower_bound(t.keptColumns.begin(), t.keptColumns.end(), x0);
                    for (; c != t.keptColumns.end() && *c < x1; ++c)
                        t.image[keptRow * t.keptColumns.size() +
                                std::size_t(c - t.keptColumns.begin())] = at0[*c - x0];
                }
            }
            i += len;
        }
        at += count;
    }
    if (src.shiftRegionToOne) {
        const auto shift = [&](std::int16_t v) { return std::int16_t(v - minimum + 1); };
        if (whole) {
            for (long long y = ry0; y < ry1; ++y)
                for (long long x = rx0; x < rx1; ++x) {
                    auto& v = t.image[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    v = shift(v);
                }
        } else {
            for (std::size_t r = 0; r < t.keptRows.size(); ++r)
                for (std::size_t c = 0; c < t.keptColumns.size(); ++c)
                    if (t.keptRows[r] >= ry0 && t.keptRows[r] < ry1 && t.keptColumns[c] >= rx0 &&
                        t.keptColumns[c] < rx1) {
                        auto& v = t.image[r * t.keptColumns.size() + c];
                        v = shift(v);
                    }
            for (int v = 0; v < 65536; ++v)
                if (present[std::size_t(v)])
                    maximum = std::max<int>(maximum, shift(std::int16_t(std::uint16_t(v))));
        }
    }
    t.marginMaximum = maximum;
    return true;
}

Thumbnail ReadHolvex(const std::string& path, bool dmm, int w, int hTile)
{
    Thumbnail t;
    File file(path);
    Bytes lead, h;
    const std::size_t headerBytes = dmm ? 150 : 128;
    if (!file.Read(lead, 4) || !file.Read(h, headerBytes))
        return t;
    if (dmm) {
        t.width = rec::Get<std::int16_t>(h, 124);
        t.height = rec::Get<std::int16_t>(h, 126);
    } else {
        GetHolvex01ImageSize(h, t.width, t.height);
    }
    if (t.width <= 8 || t.height <= 4)
        return t;
    t.roiX = 5;
    t.roiY = 2;
    t.roiWidth = t.width - 8;
    t.roiHeight = t.height - 4;
    t.frameCount = rec::Get<std::int16_t>(lead, 2) - 1;
    const int n = rec::Get<std::int16_t>(h, 6);
    t.averaging = rec::Get<std::int16_t>(h, 22);
    t.samplingTime = float(rec::Get<std::int16_t>(h, 8)) / 100.0f;
    FrameSource src{ReaderOf(file.raw), file.raw.Size()};
    src.inHole = HolesOf(file.raw);
    src.shiftRegionToOne = true;
    // Old files (averaging 0) hold (value / -(2^n)) x 2 from index 2 on.
    const bool old = !dmm && rec::Get<std::int16_t>(h, 22) == 0;
    if (old)
        src.divisor = -holvex01::ScalePowerOfTwo(n);
    if (!file.ok || !ReadFrame(src, t, w, hTile))
        return t;
    // The value scale 2^(n + 1), bounded as Falvora's reader bounds it.
    t.valueScale = holvex01::ScalePowerOfTwo(n + 1);
    if (old) {
        t.averaging = float(-src.divisor);
        t.valueScale = 2;
    }
    t.comment = CText(h, 76, headerBytes);
    t.ok = true;
    return t;
}

// The Ziziruze header blocks: 64 bytes, then 190.
bool ReadFrmHeader(File& file, Bytes& head)
{
    Bytes a, b;
    if (!file.Read(a, 64) || !file.Read(b, 190))
        return false;
    head = a;
    head.insert(head.end(), b.begin(), b.end());
    return true;
}

void FrmGeometry(const Bytes& head, Thumbnail& t)
{
    t.width = t.height = t.roiWidth = t.roiHeight = 128;
    t.roiX = t.roiY = 0;
    t.frameCount = rec::Get<std::int16_t>(head, 230);
    t.valueScale = 1;
    t.averaging = float(std::pow(2.0, rec::Get<std::int16_t>(head, 70)));
    t.samplingTime = float(std::pow(2.0, rec::Get<std::int16_t>(head, 68)));
}

std::string FrmComment(const Bytes& head)
{
    return CText(head, 127, 175) + "\r\n" + CText(head, 175, 254);
}

}  // namespace

Thumbnail ReadGsdImage(const std::string& path, int w, int h)
{
    Thumbnail t;
    File file(path);
    Bytes head;
    if (!file.Read(head, 972))
        return t;
    const std::size_t g = 256;
    t.width = rec::Get<std::int16_t>(head, g + 0);
    t.height = rec::Get<std::int16_t>(head, g + 2);
    t.roiX = rec::Get<std::int16_t>(head, g + 4);
    t.roiY = rec::Get<std::int16_t>(head, g + 6);
    t.roiWidth = rec::Get<std::int16_t>(head, g + 8);
    t.roiHeight = rec::Get<std::int16_t>(head, g + 10);
    t.frameCount = rec::Get<std::uint16_t>(head, g + 12);
    t.valueScale = rec::Get<std::int16_t>(head, g + 20);
    t.averaging = rec::Get<float>(head, g + 24);
    t.samplingTime = rec::Get<float>(head, g + 28);
    t.comment = rec::GetChars(head, 256 + 72 + 20 + 542, 80);
    if (t.width <= 0 || t.height <= 0 || t.roiX < 0 || t.roiY < 0 ||
        t.roiX + t.roiWidth > t.width || t.roiY + t.roiHeight > t.height)
        return t;
    FrameSource src{ReaderOf(file.raw), file.raw.Size(), 972};
    src.inHole = HolesOf(file.raw);
    if (!ReadFrame(src, t, w, h))
        return t;
    t.ok = true;
    return t;
}

Thumbnail ReadRshImage(const std::string& path)
{
    Thumbnail t;
    t.width = 128;
    t.height = 100;
    t.roiX = 20;
    t.roiY = 0;
    t.roiWidth = t.roiHeight = 100;
    t.valueScale = 1;
    // The header's text as far as the reader reads it; the lines are walked
    // in place: a list of millions of names is counted, not copied.
    const auto bytes = text::ReadHeaderText(path);
    if (!bytes)
        return t;
    const std::string_view all(*bytes);
    std::size_t at = 0;
    std::string_view line;
    bool listed = false;
    while (text::NextLine(all, at, line)) {
        if (line == "Data-File-List") {
            listed = true;
            break;
        }
        if (const auto p = line.find("sample_time="); p != std::string_view::npos) {
            std::string_view v = line.substr(p + 12);
            if (const auto m = v.find("msec"); m != std::string_view::npos)
                v = v.substr(0, m);
            t.samplingTime = float(text::AtofC(v));
        }
        if (const auto p = line.find("average="); p != std::string_view::npos)
            t.averaging = float(text::AtoiC(line.substr(p + 8)));
        if (const auto p = line.find("cmnt="); p != std::string_view::npos)
            t.comment = std::string(line.substr(p + 5));
    }
    std::string_view listedFirst;
    if (!listed || !text::NextLine(all, at, listedFirst))
        return t;
    const std::string first(listedFirst);
    std::size_t files = 0;
    while (text::NextLine(all, at, line)) ++files;
    t.frameCount = std::uint16_t(256 * files);
    // The listed file must lie in the folder of the header.
    if (!viewer::IsPlainFileName(first))
        return t;
    const auto folder = std::filesystem::path(path).parent_path();
    const std::string listedPath = (folder / first).string();
    File image(listedPath);
    FrameSource src{ReaderOf(image.raw), image.raw.Size()};
    src.inHole = HolesOf(image.raw);
    if (!image.ok || !ReadFrame(src, t, kTile, kTile))
        return t;
    t.ok = true;
    return t;
}

Thumbnail ReadDmlImage(const std::string& path, int w, int h)
{
    return ReadHolvex(path, false, w, h);
}
Thumbnail ReadDmmImage(const std::string& path, int w, int h)
{
    return ReadHolvex(path, true, w, h);
}

Thumbnail ReadFrmImage(const std::string& path)
{
    Thumbnail t;
    File file(path);
    Bytes head;
    if (!ReadFrmHeader(file, head))
        return t;
    FrmGeometry(head, t);
    File ref(ReplaceInName(path, "S.FRM", "I.FRI"));
    Bytes refHead, pixels;
    if (!ReadFrmHeader(ref, refHead) || !ref.Read(pixels, 16384))
        return t;
    t.image.resize(16384);
    for (std::size_t i = 0; i < 16384; ++i)
        t.image[i] = std::int16_t(127 - std::int8_t(pixels[i]));
    t.comment = FrmComment(refHead);
    t.ok = true;
    return t;
}

Thumbnail ReadAfmImage(const std::string& path)
{
    Thumbnail t;
    File file(path);
    Bytes head, pixels;
    if (!ReadFrmHeader(file, head))
        return t;
    FrmGeometry(head, t);
    t.samplingTime = float(0.6 * rec::Get<std::int16_t>(head, 76) *
                           std::pow(2.0, rec::Get<std::int16_t>(head, 78)));
    if (!file.Read(pixels, 16384))
        return t;
    t.image.resize(16384);
    int minimum = 32767;
    for (std::size_t i = 0; i < 16384; ++i) {
        t.image[i] = std::int16_t(-std::int8_t(pixels[i]));
        minimum = std::min<int>(minimum, t.image[i]);
    }
    for (auto& v : t.image) v = std::int16_t(v - minimum + 1);
    t.comment = FrmComment(head);
    t.ok = true;
    return t;
}

Thumbnail ReadTiffImage(const std::string& path, int w, int h)
{
    Thumbnail t;
    viewer::TiffFile tiff(path.c_str());
    if (tiff.Status() == 1 || tiff.Status() == 2)
        return t;
    if (tiff.Status() == 3) {
        t.messages.push_back("ERROR : File Format Error ( " + path + " )");
        return t;
    }
    const auto first = tiff.ReadDirectory(tiff.FirstOffset());
    const viewer::TiffTags tags = first ? tiff.ReadTags(*first) : viewer::TiffTags{};
    const std::string formatError = "ERROR : TIFF Format Error ( " + path + " )";
    if (tags.typeRefused != 0) {
        t.messages.push_back(formatError);
        return t;
    }
    if (tags.longRefused)
        t.messages.push_back("Sorry! this TIFF format style can not support(long)");
    if (!first || !tags.ok || tags.samplesPerPixel != 1 || tags.bitsPerSample != 16) {
        t.messages.push_back("ERROR : File can not support ( " + path + " )");
        return t;
    }
    if (!viewer::HasPageSize(tags)) {
        t.messages.push_back(formatError);
        return t;
    }
    const viewer::TiffPages pages = tiff.WalkPages(*first, tags, true);
    if (pages.longRefused)
        t.messages.push_back("Sorry! this TIFF format style can not support(long)");
    if (pages.broken || pages.sizeDiffers) {
        t.messages.push_back(formatError);
        return t;
    }
    if (pages.count == 0) {
        t.messages.push_back("ERROR : TIFF Format Error. not multi file ( " + path + " )");
        return t;
    }
    t.width = t.roiWidth = tags.width;
    t.height = t.roiHeight = tags.height;
    t.roiX = t.roiY = 0;
    t.frameCount = pages.count;
    t.valueScale = 1;
    t.averaging = t.samplingTime = 1.0f;
    // The first page's single strip: its width x height x 2 bytes must lie
    // within the file before a buffer is sized from the tags.
    const std::size_t n = std::size_t(t.width) * std::size_t(t.height);
    if (!tags.hasStrip || !tags.stripInEntry ||
        tags.stripOffset > tiff.Size() || n * 2 > tiff.Size() - tags.stripOffset) {
        t.messages.push_back(" TIFF Format Error4( not stripOffset tag)");
        return t;
    }
    FrameSource src{[&tiff](std::uint64_t offset, void* out, std::size_t bytes) {
                        return tiff.ReadAt(offset, out, bytes);
                    },
                    tiff.Size(), tags.stripOffset, tiff.Swapped()};
    src.inHole = [&tiff](std::uint64_t offset, std::uint64_t n) { return tiff.InHole(offset, n); };
    if (!ReadFrame(src, t, w, h)) {
        t.messages.push_back(" TIFF Format Error4( not stripOffset tag)");
        return t;
    }
    t.ok = true;
    return t;
}

Thumbnail ReadThumbnail(const std::string& path, int w, int h)
{
    const std::string e = viewer::LowerCase(viewer::ExtensionOf(path));
    Thumbnail t;
    if (e == ".rsh")
        t = ReadRshImage(path);
    else if (e == ".dmh" || e == ".dml")
        t = ReadDmlImage(path, w, h);
    else if (e == ".dmm")
        t = ReadDmmImage(path, w, h);
    else if (e == ".gsd")
        t = ReadGsdImage(path, w, h);
    else if (e == ".frm")
        t = ReadFrmImage(path);
    else if (e == ".afm")
        t = ReadAfmImage(path);
    else if (e == ".tiff" || e == ".tif")
        t = ReadTiffImage(path, w, h);
    if (!t.ok) {
        // A failed read shows its size and no values of its own.
        t.image.clear();
        t.frameCount = 0;
        t.averaging = 0.0f;
        t.samplingTime = 0.0f;
    }
    return t;
}

std::string TileInfo(const Thumbnail& t)
{
    return text::FormatC("FrmSize = %d, SamplingTime = %.2fmsec, Averaging=%.1f", t.frameCount,
                         double(t.samplingTime), double(t.averaging));
}

std::string TileCaption(const std::string& name, const Thumbnail& t)
{
    return name + text::FormatC(" (%dx%d)", t.roiWidth, t.roiHeight);
}

GrayPicture RenderGrayImage(const Thumbnail& t, int w, int h)
{
    GrayPicture out;
    const int W = t.roiWidth, H = t.roiHeight;
    const bool kept = t.Kept();
    if (!t.ok || W <= 0 || H <= 0)
        return out;
    if (kept ? (w != t.keptForWidth || h != t.keptForHeight ||
                t.image.size() < t.keptRows.size() * t.keptColumns.size())
             : t.image.size() < std::size_t(t.width) * std::size_t(t.height))
        return out;
    const int s = t.valueScale > 0 ? t.valueScale : 1;
    // A region position read from the full image: the edge samples one
    // column or row beyond the region take the image's pixel there; only
    // positions outside the whole image are 0. A kept frame holds every
    // position its tile samples.
    auto v = [&](int c, int row) -> int {
        const long long x = (long long)t.roiX + c, y = (long long)t.roiY + row;
        if (x < 0 || x >= t.width || y < 0 || y >= t.height)
            return 0;
        if (!kept)
            return t.image[std::size_t(y) * std::size_t(t.width) + std::size_t(x)];
        const auto r = std::lower_bound(t.keptRows.begin(), t.keptRows.end(), y);
        const auto k = std::lower_bound(t.keptColumns.begin(), t.keptColumns.end(), x);
        if (r == t.keptRows.end() || *r != y || k == t.keptColumns.end() || *k != x)
            return 0;
        return t.image[std::size_t(r - t.keptRows.begin()) * t.keptColumns.size() +
                       std::size_t(k - t.keptColumns.begin())];
    };

    int maximum = -32768;
    if (kept)
        maximum = t.marginMaximum;
    else
        for (int row = 10; row <= H - 11; ++row)
            for (int c = 10; c <= W - 11; ++c) maximum = std::max(maximum, v(c, row));
    // Computed in double and clamped before it becomes an int: a large
    // value scale over a flat background gives billions.
    int g = 1;
    if (maximum >= 2)
        g = int(std::clamp(std::trunc(s * 16320.0 / (maximum * 0.8)) * 10.0, 1.0, 100.0));
    out.gain = g;

    const PicturePlan plan = PlanPicture(W, H, w, h);
    const int o = plan.o, r = plan.r;
    if (o <= 0 || r <= 0)
        return out;
    out.image = imagefile::NewImage(o, r, QImage::Format_RGB888);
    out.image.fill(Qt::black);
    const int halfW = W / 2, halfH = H / 2;
    for (int k = 0; k < r; ++k) {
        const PicturePlan::Row& row = plan.rows[std::size_t(k)];
        const int ti = row.ti, rb = row.rb, ra = row.ra;
        const float ft = row.ft;
        uchar* line = out.image.scanLine(r - 1 - k);
        for (int j = -(o / 2); j < o - o / 2; ++j) {
            const PicturePlan::Column& column = plan.columns[std::size_t(j + o / 2)];
            const int uj = column.uj, c = column.c;
            const float fu = column.fu;
            int sample = 0;
            if (ti >= -halfH && ti < halfH - 1 && uj >= -halfW && uj < halfW - 1)
                sample = int((1 - ft) * ((1 - fu) * v(c, rb) + fu * v(c + 1, rb)) +
                             ft * ((1 - fu) * v(c, ra) + fu * v(c + 1, ra)));
            else if (ti >= -halfH && ti < halfH && uj >= -halfW && uj < halfW)
                sample = v(c, rb);
            else if (ti == -halfH - 1)
                sample = v(c, ra);
            else if (uj == -halfW - 1)
                sample = v(c + 1, rb);
            const int level = std::clamp((sample * g) / (s * 64) / 10, 0, 255);
            uchar* px = line + 3 * (j + o / 2);
            px[0] = px[1] = px[2] = uchar(level);
        }
    }
    out.left = w / 2 - o / 2;
    out.top = h / 2 + 10 - r / 2;
    return out;
}

}  // namespace thumbs
