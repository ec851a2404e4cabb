#include "platform/gui/SuiteFont.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace platform {

QString SuiteFontFamily() { return QStringLiteral("DejaVu Sans"); }

void InstallSuiteFont()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dir = QString::fromStdString((folders::SetupFolder() / "fonts").string());
    for (const QString& f : QDir(dir).entryList({"*.ttf"}, QDir::Files))
        QFontDatabase::addApplicationFont(dir + "/" + f);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setFont(SuiteFont(12));
}

QFont SuiteFont(int pixelHeight, bool bold)
{
    QFont f(SuiteFontFamily());
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

}  // namespace platform
