/*
 * Routes a map window's save to one of two writers supplied by the caller, and takes the picture
 * of a whole window. SaveMapFile settles the path first, lets its extension pick the writer and
 * reports only a write that returned true. ScreenImageOfWindow must bring the screen up to date
 * before reading it, so its sync, repaint and wait steps depend on their order.
 */
#include "analysis/activation/gui/MapFileSave.h"

#include "analysis/activation/MapFileKind.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/gui/CModelessWindow.h"
#include "platform/gui/ReadableWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void SaveMapFile(CModelessWindow& window, std::optional<std::string> path, const std::string& suffix,
                 const std::function<bool(const std::string&)>& saveImage,
                 const std::function<bool(const std::string&)>& saveCsv)
{
    const CRmData* d = window.GetData();
    if (!d)
        return;
    if (!path)
        path = filedialog::AskSaveFileName(
            "bmp",
            view::ExportBaseName(d->GetName(), d->GetPath(), TheApp().m_exportToCurrentFolder != 0) +
                suffix,
            "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|csv Files(*.csv)|*.csv|All "
            "Files(*.*)|*.*||");
    if (!path)
        return;
    bool saved = false;
    switch (MapFileKindOf(*path)) {
        case MapFileKind::Bmp:
        case MapFileKind::Jpg: saved = saveImage(*path); break;
        case MapFileKind::Csv: saved = saveCsv(*path); break;
        // Another extension writes nothing and, as saved stays false, shows no message.
        case MapFileKind::Other: break;
    }
    if (saved)
        window.Doc().ShowStatusText("file saved : " + *path);
}

QImage ScreenImageOfWindow(QWidget& window)
{
    if (QGuiApplication::platformName() != "xcb" || !window.screen() || !window.isVisible())
        return window.grab().toImage();
    QGuiApplication::sync();  // the dialog gone, its place exposed and redrawn
    window.repaint();
    QGuiApplication::sync();  // the drawing has reached the screen
    // The frame belongs to the window manager, which redraws it on its own
    // time; a short wait, events handled meanwhile.
    QElapsedTimer since;
    since.start();
    // User input stays queued, so a click or key cannot start another command inside this loop.
    while (since.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QGuiApplication::sync();
    const QRect r = dialogs::FrameRect(window);
    const QImage image = window.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    // A failed grab gives a null image; the window's own rendering then takes its place.
    return image.isNull() ? window.grab().toImage() : image;
}
