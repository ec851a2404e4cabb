#include "platform/gui/DialogButton.h"

#include <QPushButton>
#include <QRect>

namespace dialogs {

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::number(id));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

}  // namespace dialogs
