// Input and output shared by the developer tools that run the canvas code on
// raw planes described by a JSON settings file: failing with a message, whole
// files in and out, little-endian int16 planes and the geometry and display
// block fields every tool reads.
#pragma once

#include "data/Recordings.h"
#include "data/RmRecords.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace toolio {

// The name failures are reported under; each tool sets it first thing in main.
inline const char* toolName = "tool";

[[noreturn]] inline void Fail(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", toolName, text.c_str());
    std::exit(2);
}

// ---- no output replaces a file the tool read ----

// The files the tool has read (every ReadAll, and what a tool names with
// Reads): for as long as the tool runs they are open recordings of this
// user (recordings::ScopedSource, with the other file of each .gsd/.gsh
// pair), which no write of the tool nor of any other program replaces.
inline std::vector<std::string>& FilesRead()
{
    static std::vector<std::string> files;
    return files;
}
inline void Reads(const std::string& path)
{
    FilesRead();
    static recordings::ScopedSource source([] { return exporting::WithPairFiles(FilesRead()); });
    FilesRead().push_back(path);
    recordings::Publish();
}

// Whether `path` may be written: a file of an open recording (one the tool
// read, or one any program of the suite holds) is refused with the suite's
// message ("Error[VIEW 0188]: ..." and the path), a read-only file with
// "<tool>: cannot write <path> (read-only)" on standard error; false then,
// and nothing is written. The refusal goes where the tool's messages go:
// into the capture of a tool that prints its messages in its JSON, else to
// standard error. The one writer (platform::AtomicFile) makes the same
// checks; this one lets a tool check all its outputs before it writes the
// first.
inline bool OutputAllowed(const std::string& path)
{
    if (recordings::Refused(path))
        return false;
    if (platform::ReadOnlyTarget(path)) {
        std::fprintf(stderr, "%s: cannot write %s (read-only)\n", toolName, path.c_str());
        return false;
    }
    return true;
}
// Every output of a command, each checked as OutputAllowed does (every
// refused one reported); true when all may be written.
inline bool OutputsAllowed(const std::vector<std::string>& paths)
{
    bool ok = true;
    for (const std::string& path : paths) ok = OutputAllowed(path) && ok;
    return ok;
}

// The check of an output right before it is written, for a tool that ends
// on a refusal: a file of an open recording ends the tool with exit 1, its
// refusal printed on standard error even while the tool collects its
// messages (it ends before it would print them); a read-only file ends it
// with exit 2, as every write failure of these tools.
inline void CheckOutput(const std::string& path)
{
    msg::Presenter* const collecting = msg::SetPresenter(nullptr);
    const bool refused = recordings::Refused(path);
    msg::SetPresenter(collecting);
    if (refused)
        std::exit(1);
    if (platform::ReadOnlyTarget(path))
        Fail("cannot write " + path + " (read-only)");
}

// The file's first `max` bytes (all of a shorter file): each input is read
// to the size its settings give it, never whole. Only a regular file is
// read: a FIFO, a socket or a device fails the tool like a file that cannot
// be opened, instead of waiting for a writer that never comes.
inline QByteArray ReadAll(const QString& path, std::size_t max)
{
    Reads(path.toStdString());
    RawFile f;
    if (!f.Open(path.toStdString()))
        Fail("cannot read " + path.toStdString());
    // Sized by the file, not by the bound.
    const std::uint64_t size = std::min<std::uint64_t>(max, f.Size());
    if (size > std::uint64_t(std::numeric_limits<qsizetype>::max()))
        Fail("cannot read " + path.toStdString());
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    bytes.resize(qsizetype(f.ReadAt(0, bytes.data(), std::size_t(size))));
    return bytes;
}

// A settings file is read to its first 16 MiB: far more than any settings
// object holds.
inline constexpr std::size_t kSettingsMax = std::size_t(1) << 24;

// Writes `size` bytes as the whole file, through the one writer (an earlier
// file stays as it was when the write fails); false when it cannot be written.
inline bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size)
{
    CheckOutput(path.string());
    platform::AtomicFile f(path);
    return f.Write(data, size) && f.Commit();
}

inline void WriteAll(const QString& path, const void* data, std::size_t size)
{
    CheckOutput(path.toStdString());
    platform::AtomicFile f(path.toStdString());
    if (!f.Write(data, size) || !f.Commit())
        Fail("cannot write " + path.toStdString());
}

// `n` values as a little-endian file (int16, int32, float or double), written
// field by field whatever the machine; false when it cannot be written.
template <typename T>
inline bool WriteLittleEndian(const std::filesystem::path& path, const T* values, std::size_t n)
{
    std::vector<std::uint8_t> bytes(n * sizeof(T));
    for (std::size_t i = 0; i < n; ++i) rec::Put<T>(bytes, i * sizeof(T), values[i]);
    CheckOutput(path.string());
    platform::AtomicFile f(path);
    return f.Write(bytes.data(), bytes.size()) && f.Commit();
}
// The same, failing the tool when the file cannot be written.
template <typename T>
inline void WriteLittleEndianOrFail(const QString& path, const std::vector<T>& values)
{
    if (!WriteLittleEndian(std::filesystem::path(path.toStdString()), values.data(), values.size()))
        Fail("cannot write " + path.toStdString());
}

// ---- JSON text written by hand (numbers in the C locale) ----

// A JSON string of bytes: bytes above 127 become the characters U+0080..U+00FF.
inline std::string JsonQuote(const std::string& s)
{
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            o += text::FormatC("\\u%04x", unsigned(c));
        } else {
            o += char(c);
        }
    }
    return o + "\"";
}
// A number; a value that is not finite is null. Always with a "." whatever
// the locale of the process.
inline std::string JsonNumber(double v)
{
    return std::isfinite(v) ? text::FormatC("%.9g", v) : std::string("null");
}
inline std::string JsonNumber(long long v)
{
    return std::to_string(v);
}
// An object built key by key, in order.
class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& rawJson)
    {
        m_s += (m_s.empty() ? "" : ", ") + JsonQuote(key) + ": " + rawJson;
        return *this;
    }
    JsonObject& I(const std::string& key, long long v) { return Add(key, JsonNumber(v)); }
    JsonObject& F(const std::string& key, double v) { return Add(key, JsonNumber(v)); }
    JsonObject& S(const std::string& key, const std::string& v) { return Add(key, JsonQuote(v)); }
    std::string Str() const { return "{" + m_s + "}"; }

private:
    std::string m_s;
};
// An array of raw JSON items.
inline std::string JsonList(const std::vector<std::string>& items)
{
    std::string o = "[";
    for (std::size_t i = 0; i < items.size(); ++i) o += (i ? ", " : "") + items[i];
    return o + "]";
}
// An array of strings, each quoted on the way (no second list of the
// quoted items: a header text may have a million lines).
inline std::string JsonStringList(const std::vector<std::string>& items)
{
    std::string o = "[";
    for (std::size_t i = 0; i < items.size(); ++i) o += (i ? ", " : "") + JsonQuote(items[i]);
    return o + "]";
}

// ---- arguments ----

// Walks the arguments of a tool of the suite's calling form: long options
// with or without a value, and positional arguments.
class ArgReader {
public:
    ArgReader(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    // The next argument; none at the end.
    std::optional<std::string> Next()
    {
        if (m_i + 1 >= m_argc)
            return std::nullopt;
        return std::string(m_argv[++m_i]);
    }
    // An option's value (the argument after it); none at the end.
    std::optional<std::string> Value() { return Next(); }
    // An option's value as an int in the C locale; none when absent or not a number.
    std::optional<int> IntValue()
    {
        const auto v = Value();
        if (!v)
            return std::nullopt;
        const auto d = text::ParseDoubleC(*v);
        if (!d || *d != std::floor(*d))
            return std::nullopt;
        return int(*d);
    }
    static bool IsOption(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

private:
    int m_argc;
    char** m_argv;
    int m_i = 0;
};

// The first n little-endian int16 words of a file; fails with tooShort when
// the file holds fewer.
inline std::vector<std::int16_t> ReadWords(const QString& path, std::size_t n,
                                           const std::string& tooShort)
{
    const QByteArray bytes = ReadAll(path, n * 2);
    if (std::size_t(bytes.size()) < n * 2)
        Fail(tooShort);
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto lo = std::uint8_t(bytes[qsizetype(2 * i)]);
        const auto hi = std::uint8_t(bytes[qsizetype(2 * i + 1)]);
        out[i] = std::int16_t(std::uint16_t(lo | (hi << 8)));
    }
    return out;
}

// The settings file: one JSON object.
inline QJsonObject ReadSettings(const QString& path)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(path, kSettingsMax), &err);
    if (!doc.isObject())
        Fail("bad settings: " + err.errorString().toStdString());
    return doc.object();
}

inline RmGeometry ReadGeometry(const QJsonObject& o)
{
    RmGeometry g;
    g.width = std::int16_t(o["width"].toInt());
    g.height = std::int16_t(o["height"].toInt());
    g.roiX = std::int16_t(o["roiX"].toInt());
    g.roiY = std::int16_t(o["roiY"].toInt());
    g.roiWidth = std::int16_t(o["roiWidth"].toInt(g.width));
    g.roiHeight = std::int16_t(o["roiHeight"].toInt(g.height));
    g.frameCount = std::uint16_t(o["frameCount"].toInt(1));
    g.valueScale = std::int16_t(o["valueScale"].toInt(1));
    g.averaging = float(o["averaging"].toDouble(1.0));
    g.samplingTime = float(o["samplingTime"].toDouble(1.0));
    return g;
}

// The display block fields both the renderer and the waves use, with the
// built-in defaults; each tool reads its own fields on top.
inline RmInfoBlock ReadCommonBlock(const QJsonObject& o)
{
    RmInfoBlock b;
    b.displayBase = o["displayBase"].toInt(128);
    b.imageGain = o["imageGain"].toInt(50);
    b.imageOffset = o["imageOffset"].toInt(0);
    b.threshold = o["threshold"].toInt(20);
    b.inverse = std::uint8_t(o["inverse"].toInt(0));
    b.eliminateNeg = std::uint8_t(o["eliminateNeg"].toInt(0));
    b.real = o["real"].toInt(0);
    b.mergeOn = std::uint8_t(o["mergeOn"].toInt(0));
    const QJsonObject m = o["mergeParams"].toObject();
    b.mergeParams.xShift = m["xShift"].toDouble(0);
    b.mergeParams.yShift = m["yShift"].toDouble(0);
    b.mergeParams.zoomX = m["zoomX"].toDouble(1);
    b.mergeParams.rotation = m["rotation"].toDouble(0);
    b.mergeParams.gain = m["gain"].toDouble(1);
    b.mergeParams.zoomY = m["zoomY"].toDouble(1);
    return b;
}

// Prints a JSON object as one compact line on stdout.
inline void PrintJson(const QJsonObject& o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
}

}  // namespace toolio
