/*
 * The constructor stacks the controls down the grid and connects each one to its function in the
 * action struct, leaving nextRow at the first free row for the window's own additions. ShowZoom
 * works the other way, putting a zoom value into the list without calling back.
 */
#include "analysis/propagation/gui/MapOptionBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

MapOptionBox::MapOptionBox(QWidget* parent, const QString& title, const MapOptionActions& a)
{
    box = new QGroupBox(title, parent);
    grid = new QGridLayout(box);
    const auto check = [&](const char* text, const std::function<void(bool)>& action) {
        auto* c = new QCheckBox(text, box);
        grid->addWidget(c, nextRow++, 0);
        QObject::connect(c, &QCheckBox::toggled, box, action);
        return c;
    };
    cursor = check("Cursor ON", a.cursor);
    if (a.contour)
        contour = check("Contour line", a.contour);
    colour = check("Color", a.colour);
    load = new QPushButton("Load CSV File", box);
    grid->addWidget(load, nextRow++, 0);
    QObject::connect(load, &QPushButton::clicked, box, a.load);
    zoom = new QComboBox(box);
    zoom->setObjectName("1535");
    zoom->addItems({" x1", " x2", " x3", " x4"});
    grid->addWidget(new QLabel("Zoom", box), nextRow, 0);
    grid->addWidget(zoom, nextRow++, 1);
    // Connected after addItems, because filling an empty list already changes its index from -1 to
    // 0 and would call the window. Index 2 (" x3") gives zoom 3.
    QObject::connect(zoom, &QComboBox::currentIndexChanged, box, [z = a.zoom](int i) { z(i + 1); });
    if (a.save) {
        save = new QPushButton(a.saveText, box);
        grid->addWidget(save, nextRow++, 0, 1, 2);
        QObject::connect(save, &QPushButton::clicked, box, a.save);
    }
}

int ShowZoom(QComboBox* list, int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    if (list && list->currentIndex() != zoom - 1) {
        // Without the blocker setCurrentIndex would run the zoom action again.
        const QSignalBlocker block(list);
        list->setCurrentIndex(zoom - 1);
    }
    return zoom;
}
