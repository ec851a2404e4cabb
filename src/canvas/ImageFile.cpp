#include "canvas/ImageFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <new>

namespace imagefile {

std::string SystemReason(int error)
{
    return text::FormatC("%x - %s", unsigned(error), std::strerror(error));
}

namespace {

// The bytes as the whole file, through the one writer; the reason of a
// failure, empty on success.
std::string WriteWhole(const void* data, std::size_t size, const std::string& path)
{
    platform::AtomicFile file(path);
    if (file.Write(data, size) && file.Commit())
        return {};
    if (file.Refused())  // the refusal has named the file already
        return "the file belongs to an open recording";
    const int e = file.Error();
    return SystemReason(e != 0 ? e : EIO);
}

}  // namespace

std::string Encode(const QImage& image, const std::string& path, std::string& bytes, const char* format)
{
    // A null image is a picture that could not be made (no memory): it is
    // refused as the allocation it stands for, never encoded as an empty
    // picture that would replace the file.
    if (image.isNull())
        throw std::bad_alloc();
    const QString name = QString::fromStdString(path);
    const QByteArray kind = format ? QByteArray(format) : QFileInfo(name).suffix().toLower().toLatin1();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    if (!writer.write(image))
        return text::FormatC("%x - %s", unsigned(writer.error()), writer.errorString().toStdString().c_str());
    buffer.close();
    bytes.assign(encoded.constData(), std::size_t(encoded.size()));
    return {};
}

std::string Save(const QImage& image, const std::string& path, const char* format)
{
    // The picture is encoded in memory first: only a complete picture
    // reaches the file, through the one writer (which refuses a read-only
    // file or one of an open recording and never leaves a partial file).
    std::string encoded;
    if (std::string reason = Encode(image, path, encoded, format); !reason.empty())
        return reason;
    return SaveBytes(encoded, path);
}

std::string SaveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    return WriteWhole(bytes.data(), bytes.size(), path);
}

std::string SaveBytes(const std::string& bytes, const std::string& path)
{
    return WriteWhole(bytes.data(), bytes.size(), path);
}

}  // namespace imagefile
