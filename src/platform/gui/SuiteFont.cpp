/*
 * Builds every font of the suite from one family name. InstallSuiteFont registers the font files
 * of the setup folder, links the Japanese fallback to that family and makes it the application's
 * default; a static flag lets the first call alone do this work.
 */
#include "platform/gui/SuiteFont.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace platform {

QString SuiteFontFamily() { return QStringLiteral("DejaVu Sans"); }

QString JapaneseFallbackFamily()
{
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (japanese.contains(QStringLiteral("VL Gothic")))
        return QStringLiteral("VL Gothic");
    // value(0) gives an empty string for an empty list, which InstallSuiteFont tests before it
    // adds a substitution.
    return japanese.value(0);
}

void InstallSuiteFont()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dir = QString::fromStdString((folders::SetupFolder() / "fonts").string());
    for (const QString& f : QDir(dir).entryList({"*.ttf"}, QDir::Files))
        QFontDatabase::addApplicationFont(dir + "/" + f);
    // Without a GUI application there is no default font to set.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // DejaVu Sans has no Japanese: every font naming it (the suite's own and
    // those of stored records) takes those characters from the fallback.
    if (const QString japanese = JapaneseFallbackFamily(); !japanese.isEmpty())
        QFont::insertSubstitution(SuiteFontFamily(), japanese);
    QGuiApplication::setFont(SuiteFont(12));
}

QFont SuiteFont(int pixelHeight, bool bold)
{
    QFont f(SuiteFontFamily());
    // Qt refuses a pixel size of 0 or less, so such a height becomes 12.
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

}  // namespace platform
