#include "processing/gui/PickDialogParts.h"

#include <QAbstractSlider>
#include <QLabel>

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

}  // namespace pickdialog
