#include "platform/gui/TopDownSlider.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSlider>

namespace dialogs {
namespace {

// Left and Right: the inverted controls that turn Up into a lower position
// would turn Left into a higher one; on a vertical trackbar Left goes with Up
// and Right with Down.
class SideArrows : public QObject {
public:
    explicit SideArrows(QSlider& slider) : QObject(&slider), m_slider(slider)
    {
        slider.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_slider || event->type() != QEvent::KeyPress ||
            m_slider.orientation() != Qt::Vertical)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return false;
        m_slider.triggerAction(key->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                          : QAbstractSlider::SliderSingleStepAdd);
        return true;
    }

private:
    QSlider& m_slider;
};

}  // namespace

void MakeTopDownSlider(QSlider& slider)
{
    slider.setInvertedAppearance(true);
    slider.setInvertedControls(true);
    new SideArrows(slider);
}

}  // namespace dialogs
