/*
 * Translates Qt slider actions into the scroll codes that the bar rules work with.
 */
#include "view/gui/ScrollBarActions.h"

#include <QAbstractSlider>

namespace view::control {

ScrollCode CodeOfAction(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
    case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
    // Jumps to either end (SliderToMinimum, SliderToMaximum) and SliderNoAction land here.
    default: return ScrollCode::Other;
    }
}

}  // namespace view::control
