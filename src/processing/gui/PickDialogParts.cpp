#include "processing/gui/PickDialogParts.h"

#include "platform/TextFile.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPainter>

namespace pickdialog {

processing::ScrollCode CodeOf(int action)
{
    using processing::ScrollCode;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
        case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
        case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
        case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
        case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
        default: return ScrollCode::Other;
    }
}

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
        const QPoint next(x(f), start.y() - y(f));
        dc.drawLine(last, next);
        last = next;
    }
}

}  // namespace pickdialog
