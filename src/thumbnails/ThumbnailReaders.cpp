#include "thumbnails/ThumbnailReaders.h"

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
    long long Size() const { return ok ? static_cast<long long>(raw.Size()) : -1; }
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

// The first w x h int16 values of the file.
bool ReadImage(File& file, Thumbnail& t)
{
    if (t.width <= 0 || t.height <= 0)
        return false;
    const std::size_t n = std::size_t(t.width) * std::size_t(t.height);
    if (file.Size() < (long long)(n * 2))
        return false;
    Bytes b;
    file.raw.Seek(0);
    if (!file.Read(b, n * 2))
        return false;
    t.image.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        t.image[i] = std::int16_t(b[2 * i] | b[2 * i + 1] << 8);
    return true;
}

// Every region value becomes value - minimum + 1 (16 bits).
void ShiftRegionToOne(Thumbnail& t)
{
    int minimum = 32767;
    for (int y = t.roiY; y < t.roiY + t.roiHeight; ++y)
        for (int x = t.roiX; x < t.roiX + t.roiWidth; ++x)
            minimum = std::min<int>(minimum, t.image[std::size_t(y) * std::size_t(t.width) + std::size_t(x)]);
    for (int y = t.roiY; y < t.roiY + t.roiHeight; ++y)
        for (int x = t.roiX; x < t.roiX + t.roiWidth; ++x) {
            auto& v = t.image[std::size_t(y) * std::size_t(t.width) + std::size_t(x)];
            v = std::int16_t(v - minimum + 1);
        }
}

Thumbnail ReadHolvex(const std::string& path, bool dmm)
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
    if (!ReadImage(file, t))
        return t;
    // The value scale 2^(n + 1), bounded as Falvora's reader bounds it.
    t.valueScale = holvex01::ScalePowerOfTwo(n + 1);
    if (!dmm && rec::Get<std::int16_t>(h, 22) == 0) {
        const int d = -holvex01::ScalePowerOfTwo(n);
        for (std::size_t i = 2; i < t.image.size(); ++i)
            t.image[i] = std::int16_t((t.image[i] / d) * 2);
        t.averaging = float(-d);
        t.valueScale = 2;
    }
    ShiftRegionToOne(t);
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

Thumbnail ReadGsdImage(const std::string& path)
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
    const std::size_t n = std::size_t(t.width) * std::size_t(t.height);
    if (file.Size() < (long long)(972 + n * 2))
        return t;
    Bytes b;
    if (!file.Read(b, n * 2))
        return t;
    t.image.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        t.image[i] = std::int16_t(b[2 * i] | b[2 * i + 1] << 8);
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
    File image((folder / first).string());
    if (!ReadImage(image, t))
        return t;
    t.ok = true;
    return t;
}

Thumbnail ReadDmlImage(const std::string& path) { return ReadHolvex(path, false); }
Thumbnail ReadDmmImage(const std::string& path) { return ReadHolvex(path, true); }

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

Thumbnail ReadTiffImage(const std::string& path)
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
    Bytes b(n * 2);
    if (!tiff.ReadAt(tags.stripOffset, b.data(), b.size())) {
        t.messages.push_back(" TIFF Format Error4( not stripOffset tag)");
        return t;
    }
    t.image.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        t.image[i] = tiff.Swapped() ? std::int16_t(b[2 * i] << 8 | b[2 * i + 1])
                                    : std::int16_t(b[2 * i] | b[2 * i + 1] << 8);
    t.ok = true;
    return t;
}

Thumbnail ReadThumbnail(const std::string& path)
{
    const std::string e = viewer::LowerCase(viewer::ExtensionOf(path));
    Thumbnail t;
    if (e == ".rsh")
        t = ReadRshImage(path);
    else if (e == ".dmh" || e == ".dml")
        t = ReadDmlImage(path);
    else if (e == ".dmm")
        t = ReadDmmImage(path);
    else if (e == ".gsd")
        t = ReadGsdImage(path);
    else if (e == ".frm")
        t = ReadFrmImage(path);
    else if (e == ".afm")
        t = ReadAfmImage(path);
    else if (e == ".tiff" || e == ".tif")
        t = ReadTiffImage(path);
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
    if (!t.ok || W <= 0 || H <= 0 || t.image.size() < std::size_t(t.width) * std::size_t(t.height))
        return out;
    const int s = t.valueScale > 0 ? t.valueScale : 1;
    // A region position read from the full image: the edge samples one
    // column or row beyond the region take the image's pixel there; only
    // positions outside the whole image are 0.
    auto v = [&](int c, int row) -> int {
        const long long x = (long long)t.roiX + c, y = (long long)t.roiY + row;
        if (x < 0 || x >= t.width || y < 0 || y >= t.height)
            return 0;
        return t.image[std::size_t(y) * std::size_t(t.width) + std::size_t(x)];
    };

    int maximum = -32768;
    for (int row = 10; row <= H - 11; ++row)
        for (int c = 10; c <= W - 11; ++c)
            maximum = std::max(maximum, v(c, row));
    // Computed in double and clamped before it becomes an int: a large
    // value scale over a flat background gives billions.
    int g = 1;
    if (maximum >= 2)
        g = int(std::clamp(std::trunc(s * 16320.0 / (maximum * 0.8)) * 10.0, 1.0, 100.0));
    out.gain = g;

    const double m = std::min({double(w - 40) / W, double(h - 40) / H, 3.0});
    int o = int(W * m);
    if (o % 4)
        o += 4 - o % 4;
    const int r = int(H * m);
    if (o <= 0 || r <= 0)
        return out;
    out.image = QImage(o, r, QImage::Format_RGB888);
    out.image.fill(Qt::black);
    const int halfW = W / 2, halfH = H / 2;
    for (int k = 0; k < r; ++k) {
        const int i = -(r / 2) + k;  // picture row from the bottom
        const float tf = float(double(i) / m);
        const int ti = tf > 0 ? int(tf) : int(tf) - 1;
        const float ft = tf - float(ti);
        const int rb = (H - 1) - (ti + halfH);
        const int ra = rb - 1;
        uchar* line = out.image.scanLine(r - 1 - k);
        for (int j = -(o / 2); j < o - o / 2; ++j) {
            const float uf = float(double(j) / m);
            const int uj = uf > 0 ? int(uf) : int(uf) - 1;
            const float fu = uf - float(uj);
            const int c = uj + halfW;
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
