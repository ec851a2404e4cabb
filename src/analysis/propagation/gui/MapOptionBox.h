// The option box of the slope, rise-time and time-constant windows: in this
// order "Cursor ON", "Contour line" (where the window draws contour lines),
// "Color", "Load CSV File", "Zoom" with its list " x1" .. " x4", and the
// window's save button (where the box holds one). Each control calls its
// window back; the window adds its own rows from `nextRow` on.
#pragma once

#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
class QWidget;

struct MapOptionActions {
    std::function<void(bool)> cursor;
    std::function<void(bool)> contour;  // unset: no "Contour line"
    std::function<void(bool)> colour;
    std::function<void()> load;
    std::function<void(int)> zoom;      // 1 .. 4
    QString saveText;
    std::function<void()> save;         // unset: no save button in the box
};

struct MapOptionBox {
    MapOptionBox(QWidget* parent, const QString& title, const MapOptionActions& actions);

    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
    QCheckBox* cursor = nullptr;
    QCheckBox* contour = nullptr;
    QCheckBox* colour = nullptr;
    QPushButton* load = nullptr;
    QComboBox* zoom = nullptr;
    QPushButton* save = nullptr;
    int nextRow = 0;
};

// The zoom list shows `zoom` (limited to 1 .. 4) without calling back; the
// zoom it shows.
int ShowZoom(QComboBox* list, int zoom);
