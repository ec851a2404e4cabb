#include "platform/gui/DialogButton.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QRect>

namespace dialogs {

namespace {

// The mark of a button made with MakeDefaultButton.
constexpr const char* kNamedDefault = "dialogs_namedDefault";

// Return on the focused button presses it in a dialog. The button is not an
// auto-default button: Qt would then make the first such button of a dialog
// without a default its default, and Return in an edit would press it.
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

QPushButton* Make(QWidget* parent, int id, const char* text, const QRect& geometry)
{
    QPushButton* b = new DialogButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    if (!geometry.isNull())
        b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QPushButton* NamedDefault(const QWidget& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->window() == &window && b->property(kNamedDefault).toBool())
            return b;
    return nullptr;
}

}  // namespace

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry)
{
    QPushButton* b = Make(parent, id, text, geometry);
    if (id == kIdOk && qobject_cast<QDialog*>(b->window()) && !NamedDefault(*b->window()))
        b->setDefault(true);
    return b;
}

QPushButton* MakeDefaultButton(QWidget* parent, int id, const char* text, const QRect& geometry)
{
    QPushButton* b = Make(parent, id, text, geometry);
    b->setProperty(kNamedDefault, true);
    // Qt's default moves here from any button that had it (the OK).
    if (qobject_cast<QDialog*>(b->window()))
        b->setDefault(true);
    return b;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text)
{
    return MakeButton(parent, id, text, QRect());
}

QPushButton* MakeDefaultButton(QWidget* parent, int id, const char* text)
{
    return MakeDefaultButton(parent, id, text, QRect());
}

QPushButton* DefaultButton(const QWidget& window)
{
    if (QPushButton* b = NamedDefault(window))
        return b;
    QPushButton* ok = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>(QString::number(kIdOk)))
        if (b->window() == &window && (!ok || (b->isVisible() && !ok->isVisible())))
            ok = b;
    return ok;
}

void KeepDefaultButton(QWidget& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->window() == &window)
            b->setAutoDefault(false);
    if (QPushButton* b = DefaultButton(window); b && qobject_cast<QDialog*>(&window))
        b->setDefault(true);
}

}  // namespace dialogs
