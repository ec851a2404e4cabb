#include "platform/gui/QtMessagePresenter.h"

#include "platform/gui/ModalOwner.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/SharedSection.h"
#include "platform/gui/SuiteFont.h"

#include <QApplication>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QMessageBox>
#include <QThread>

#include <algorithm>

namespace platform {

QtMessagePresenter::QtMessagePresenter(QString title) : m_title(std::move(title)) {}

namespace {

QMessageBox::StandardButton ButtonOf(msg::Answer answer)
{
    switch (answer) {
    case msg::Answer::Ok: return QMessageBox::Ok;
    case msg::Answer::Cancel: return QMessageBox::Cancel;
    case msg::Answer::Retry: return QMessageBox::Retry;
    case msg::Answer::Yes: return QMessageBox::Yes;
    case msg::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(msg::Icon icon)
{
    switch (icon) {
    case msg::Icon::None: return QMessageBox::NoIcon;
    case msg::Icon::Question: return QMessageBox::Question;
    case msg::Icon::Information: return QMessageBox::Information;
    case msg::Icon::Warning: return QMessageBox::Warning;
    case msg::Icon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

msg::Answer QtMessagePresenter::Present(const std::string& text, msg::Buttons buttons,
                                        msg::Answer defaultAnswer, msg::Icon icon)
{
    auto show = [&]() -> msg::Answer {
        QMessageBox::StandardButtons b = QMessageBox::Ok;
        switch (buttons) {
        case msg::Buttons::Ok: b = QMessageBox::Ok; break;
        case msg::Buttons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
        case msg::Buttons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
        case msg::Buttons::YesNoCancel:
            b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case msg::Buttons::RetryCancel: b = QMessageBox::Retry | QMessageBox::Cancel; break;
        }
        // Over the window the user works in, shown even when that window is
        // minimised; that window is in front again once the box is answered.
        QWidget* owner = dialogs::ModalOwnerNow();
        const dialogs::FrontAgainAfterModal front(owner);
        QMessageBox box(IconOf(icon), m_title, QString::fromStdString(text), b, owner);
        // Above a progress or copy window on the screen, which would cover it.
        dialogs::StandAboveBusyWindow(box);
        // The button Return presses, whatever order the style lays the buttons out in.
        box.setDefaultButton(ButtonOf(defaultAnswer));
        // The box sizes itself from its text and buttons as it shows; a row
        // as wide as its title needs (within the screen) keeps the title
        // whole in the title bar of a short message ("Sequence OK! ").
        // Its frame is not known before it shows: a bar of a line of the
        // font with a little room stands in for it.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
            int want = dialogs::TitleWidth(box, 0);
            if (screen)
                want = std::min(want, screen->availableGeometry().width());
            grid->addItem(new QSpacerItem(std::max(want, 0), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
        switch (box.exec()) {
        case QMessageBox::Cancel: return msg::Answer::Cancel;
        case QMessageBox::Yes: return msg::Answer::Yes;
        case QMessageBox::No: return msg::Answer::No;
        case QMessageBox::Retry: return msg::Answer::Retry;
        default: return msg::Answer::Ok;
        }
    };
    if (QThread::currentThread() == qApp->thread())
        return show();
    msg::Answer answer = defaultAnswer;
    QMetaObject::invokeMethod(qApp, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void InstallProgramServices(const QString& programName)
{
    static QtMessagePresenter presenter(programName);
    msg::SetPresenter(&presenter);
    InstallSuiteFont();
    dialogs::InstallReadableWindows();
    // Sections of measurements left behind by a run of this user that died.
    SharedSection::CleanStaleSections();
}

}  // namespace platform
