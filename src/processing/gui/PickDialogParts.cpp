#include "processing/gui/PickDialogParts.h"

#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QPainter>

namespace pickdialog {

QLabel* Text(QWidget* parent, const char* text, QRect r, const char* id)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    if (id)
        l->setObjectName(id);
    l->setGeometry(r);
    l->setWordWrap(true);
    return l;
}

QString TimeConstantText(double milliseconds, double rate)
{
    return QString::fromStdString(text::FormatC("Tcnst=%.2fms\r\nA =%f", milliseconds, rate));
}

void DrawFrameCurve(QPainter& dc, QPoint start, int first, int end, const std::function<int(int)>& x,
                    const std::function<int(int)>& y)
{
    QPoint last = start;
    for (int f = first; f < end; ++f) {
        // A saturated value (a tiny averaging) lies at the end of int32
        // its sign gives, not wrapped to the other side.
        const QPoint next(x(f), SubSat(start.y(), y(f)));
        dc.drawLine(last, next);
        last = next;
    }
}

}  // namespace pickdialog
