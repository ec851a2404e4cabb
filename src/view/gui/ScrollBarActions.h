// The scroll code of a scroll bar's action (a QAbstractSlider::SliderAction),
// as the bar rules of view/ControlPageRules.h take it: arrows are lines, the
// trough pages, a drag of the thumb its position; anything else keeps the bar.
#pragma once

#include "view/ControlPageRules.h"

namespace view::control {

ScrollCode CodeOfAction(int sliderAction);

}  // namespace view::control
