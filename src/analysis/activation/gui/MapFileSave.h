// "Save" of the map windows: the picture (BMP, JPEG) or the table (CSV),
// chosen by the file's extension; and the picture of a whole window that
// their "Save this window" writes.
#pragma once

#include <QImage>

#include <functional>
#include <optional>
#include <string>

class CModelessWindow;
class QWidget;

// Without `path`, asks for a file named after the window's measurement with
// `suffix` ("-SlopeMap"); writes the picture or the table by the extension
// (without regard to case) and shows "file saved : <path>" when it was written.
void SaveMapFile(CModelessWindow& window, std::optional<std::string> path, const std::string& suffix,
                 const std::function<bool(const std::string&)>& saveImage,
                 const std::function<bool(const std::string&)>& saveCsv);

// The window as the screen shows it, frame and title included, on X11; the
// window's own rendering elsewhere (Wayland, offscreen), where the screen
// cannot be read. The screen is read only once what a dialog that has just
// ended left there is gone: the X server has taken the dialog away, the
// window has drawn itself again where the dialog stood, and the window
// manager has had a moment for its frame. Whatever else covers the window
// is part of the picture, as the screen shows it.
QImage ScreenImageOfWindow(QWidget& window);
