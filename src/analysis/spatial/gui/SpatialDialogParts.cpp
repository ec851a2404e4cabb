/*
 * Creates text labels at a fixed place, owned by their Qt parent.
 */
#include "analysis/spatial/gui/SpatialDialogParts.h"

#include <QLabel>

namespace spatialdialog {

QLabel* Label(QWidget* parent, const QString& text, QRect geometry, const char* id)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    // Without an id the object name stays empty.
    if (id)
        l->setObjectName(id);
    return l;
}

}  // namespace spatialdialog
