#include "canvas/ImageFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstring>

namespace imagefile {

std::string SystemReason(int error)
{
    return text::FormatC("%x - %s", unsigned(error), std::strerror(error));
}

std::string Save(const QImage& image, const std::string& path, const char* format)
{
    const QString name = QString::fromStdString(path);
    // The file is opened here, so that a file that cannot be made reports
    // the system's reason rather than the writer's summary of it.
    QFile file(name);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int e = errno;
        if (e != 0)
            return SystemReason(e);
        return text::FormatC("%x - %s", unsigned(file.error()), file.errorString().toStdString().c_str());
    }
    const QByteArray kind = format ? QByteArray(format) : QFileInfo(name).suffix().toLower().toLatin1();
    QImageWriter writer(&file, kind);
    if (!writer.write(image)) {
        const std::string reason = text::FormatC("%x - %s", unsigned(writer.error()),
                                                 writer.errorString().toStdString().c_str());
        file.close();
        return reason;
    }
    errno = 0;
    if (!file.flush()) {
        const int e = errno;
        return e != 0 ? SystemReason(e)
                      : text::FormatC("%x - %s", unsigned(file.error()),
                                      file.errorString().toStdString().c_str());
    }
    return {};
}

std::string SaveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    platform::AtomicFile file(path);
    if (file.Write(bytes.data(), bytes.size()) && file.Commit())
        return {};
    const int e = file.Error();
    return SystemReason(e != 0 ? e : EIO);
}

}  // namespace imagefile
