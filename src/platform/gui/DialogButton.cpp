#include "platform/gui/DialogButton.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QRect>

namespace dialogs {

namespace {

// Return on the focused button presses it in a dialog. The button is not an
// auto-default button: Qt would then make the first such button of a dialog
// without OK its default, and Return in an edit would press it.
class DialogButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::NoModifier && qobject_cast<QDialog*>(window())) {
            click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry)
{
    QPushButton* b = new DialogButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::number(id));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    if (id == kIdOk && qobject_cast<QDialog*>(b->window()))
        b->setDefault(true);
    return b;
}

}  // namespace dialogs
