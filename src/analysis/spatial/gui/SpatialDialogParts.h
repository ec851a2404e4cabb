// Pieces of the spatial windows' hand-placed dialogs.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace spatialdialog {

// A label at `geometry`; `id` (optional) becomes its object name.
QLabel* Label(QWidget* parent, const QString& text, QRect geometry, const char* id = nullptr);

}  // namespace spatialdialog
