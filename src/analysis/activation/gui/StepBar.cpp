#include "analysis/activation/gui/StepBar.h"

#include <QScrollBar>
#include <QStyle>

namespace stepbar {

QScrollBar* Make(QWidget* parent, int lo, int hi, const char* id, Qt::Orientation orientation)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setRange(lo, hi);
    bar->setObjectName(id);
    bar->setSingleStep(0);
    bar->setPageStep(0);
    bar->setTracking(false);
    // Both arrows, the thumb and a thumb's length to press beside it (half
    // of it on either side when the thumb stands in the middle).
    const QStyle* style = bar->style();
    const int arrow = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    const int thumb = style->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
    const int length = 2 * arrow + 2 * thumb;
    if (orientation == Qt::Vertical)
        bar->setMinimumHeight(length);
    else
        bar->setMinimumWidth(length);
    return bar;
}

}  // namespace stepbar
