#include "view/gui/CModelessWindow.h"

#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ModalOwner.h"
#include "platform/gui/NoCloseBox.h"
#include "view/CTarqoDoc.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

CModelessWindow::CModelessWindow(CTarqoDoc& doc, QWidget* parent, Options options)
    : QDialog(parent), m_doc(doc), m_options(options), m_registration(doc.Hub(), this)
{
    setModal(false);
    m_removal = doc.OnDataRemoval([this](CRmData* data, view::DataId id) {
        if (id == view::kNoData || id != m_data.Id())
            return;
        OnDataRemoved(data);
        m_data.Reset();
    });
    if (m_options.keyFilter)
        dialogs::IgnoreEnterEsc(*this);
    if (m_options.closeRequest == Options::CloseRequest::Refused)
        dialogs::WithoutCloseBox(*this, [this] {
            if (m_ownerClose)
                m_ownerClose();
        });
}

CModelessWindow::~CModelessWindow() = default;

void CModelessWindow::SetData(CRmData* data)
{
    m_data = view::DataRef(m_doc.Registry(), data);
}

bool CModelessWindow::Create()
{
    if (m_open || (m_options.needsData && !GetData()))
        return false;
    m_closedSent = false;
    m_open = true;
    // Every opening starts from the template: noted as the controls stand
    // before the first opening, put back before each later one.
    m_template.Open(*this);
    OnInitDialog();
    show();
    return true;
}

void CModelessWindow::DestroyWindow()
{
    if (!m_open)
        return;
    OnDestroyWindow();
    m_open = false;
    m_closedSent = false;
    hide();
}

void CModelessWindow::OnCloseButton()
{
    close();
}

void CModelessWindow::reject()
{
    close();
}

void CModelessWindow::accept()
{
    // A window without an OK command of its own: nothing. Ending it here
    // (QDialog's accept hides it) would leave its owner holding a window it
    // believes open.
}

void CModelessWindow::keyPressEvent(QKeyEvent* event)
{
    // Return that no widget took runs the focused push button, else the
    // window's OK: its default button (one named so, else id 1) where it
    // has one shown, else accept(). The default button Qt would pick by
    // itself (the first button in the focus chain) plays no part.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->window() == this) {
            if (focused->isEnabled())
                focused->click();
            return;
        }
        if (QPushButton* ok = OkButton()) {
            if (ok->isEnabled())
                ok->click();
        } else {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton* CModelessWindow::OkButton() const
{
    QPushButton* b = dialogs::DefaultButton(*this);
    return b && b->isVisible() ? b : nullptr;
}

void CModelessWindow::closeEvent(QCloseEvent* event)
{
    // The window stays a Qt window: only the owner destroys (hides) it.
    event->ignore();
    if (!m_open) {
        hide();
        return;
    }
    using CloseRequest = Options::CloseRequest;
    const bool hasOwner = m_owner != view::kNoReceiver && m_options.closedMessage != 0 &&
                          m_doc.Hub().IsRegistered(m_owner);
    const view::PrivateMessage message{m_options.closedMessage, m_options.closedW, 0, nullptr};
    auto tellOwner = [&] {
        if (m_options.sendClosed)
            m_doc.Hub().Send(m_owner, message);
        else
            m_doc.Hub().Post(m_owner, message);
    };
    if (m_options.closeRequest == CloseRequest::NotifiesOnly && hasOwner) {
        // The owner is told; the window lives until the owner destroys it.
        tellOwner();
        return;
    }
    if (m_closedSent)
        return;  // the owner has been told and destroys the window
    OnClose();
    if (!hasOwner) {
        DestroyWindow();
        return;
    }
    m_closedSent = true;
    tellOwner();
}

void CModelessWindow::OnDataRemoved(CRmData* /*data*/)
{
    if (m_open)
        close();
}

std::intptr_t CModelessWindow::OnPrivateMessage(const view::PrivateMessage& /*message*/)
{
    return 0;
}

void CModelessWindow::AddPanel(QWidget& panel)
{
    if (&panel == this || IsPanel(&panel))
        return;
    m_panels.emplace_back(&panel);
    panel.installEventFilter(this);
}

bool CModelessWindow::IsPanel(const QObject* object) const
{
    if (!object || !object->isWidgetType() || !static_cast<const QWidget*>(object)->isWindow())
        return false;
    if (object->parent() == this)
        return true;
    for (const QPointer<QWidget>& p : m_panels)
        if (p == object)
            return true;
    return false;
}

bool CModelessWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A panel is about to be shown: it stands above the window. While the
    // window is being opened (built, not yet on the screen) the window
    // manager does not know it yet and would take the panel for a window
    // of its own: the panel waits off the screen until the window is shown.
    if (event->type() == QEvent::Show && !event->spontaneous() && IsPanel(watched)) {
        auto* panel = static_cast<QWidget*>(watched);
        dialogs::StandAbove(*panel, *this);
        if (m_open && !isVisible() && !panel->testAttribute(Qt::WA_DontShowOnScreen)) {
            panel->setAttribute(Qt::WA_DontShowOnScreen);
            m_waiting.emplace_back(panel);
        }
    }
    // A waiting panel hidden again before the window was shown: it no longer
    // waits.
    if (event->type() == QEvent::Hide && !event->spontaneous() && IsPanel(watched))
        if (const auto at = std::find(m_waiting.begin(), m_waiting.end(), watched); at != m_waiting.end()) {
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_DontShowOnScreen, false);
            m_waiting.erase(at);
        }
    return QDialog::eventFilter(watched, event);
}

bool CModelessWindow::event(QEvent* event)
{
    // Only the window's default button is its default; the others take
    // Return while they have the focus (keyPressEvent).
    if (event->type() == QEvent::Show && !event->spontaneous())
        dialogs::KeepDefaultButton(*this);
    if (event->type() == QEvent::Show && !event->spontaneous() && !m_waiting.empty()) {
        // The panels that waited come on the screen right after the window
        // (the window manager learns of the window first).
        QMetaObject::invokeMethod(this, [this] { ShowWaitingPanels(); }, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void CModelessWindow::ShowWaitingPanels()
{
    std::vector<QPointer<QWidget>> waiting;
    waiting.swap(m_waiting);
    for (const QPointer<QWidget>& p : waiting)
        if (p)
            dialogs::ShowHeld(*p);
}

void CModelessWindow::childEvent(QChildEvent* event)
{
    if (event->added() && event->child() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);  // a child window's showing
    QDialog::childEvent(event);
}
