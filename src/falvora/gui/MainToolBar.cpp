/*
 * Builds the frame's toolbar as one or two QToolBar rows from a layout of separators and command
 * indexes. Each button is a separate action that forwards its press to the shared command and
 * copies the command's state back, so it can have its own picture and check style. The rows are
 * found again by object name, and both create methods remove the old rows before they build.
 */
#include "falvora/gui/MainToolBar.h"

#include "falvora/gui/CommandActions.h"
#include "falvora/gui/CommandPictures.h"

#include <QAction>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

namespace {

constexpr const char* kToolBarName = "FalvoraToolBar";

QToolBar* NewToolBar(QMainWindow& frame, int row)
{
    auto* tb = new QToolBar(QStringLiteral("Toolbar"), &frame);
    tb->setObjectName(QString::fromLatin1(kToolBarName) + QString::number(row));
    tb->setAllowedAreas(Qt::TopToolBarArea);
    tb->setMovable(true);
    tb->setIconSize(QSize(16, 15));
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return tb;
}

// The button of entry j: its own picture (cell j of the toolbar strip),
// running the command; a check button stays pressed while the command is
// checked, a plain button never does. Its enabled state follows the command.
QAction* Button(QAction* command, int j, bool checkStyle, QToolBar* tb)
{
    // The strip is drawn once, for the first button, and kept for later ones.
    static const QImage strip = ToolbarStrip();
    const QIcon icon(QPixmap::fromImage(
        strip.copy(j * kCommandPictureWidth, 0, kCommandPictureWidth, kCommandPictureHeight)));
    auto* button = new QAction(icon, command->text(), tb);
    button->setToolTip(command->toolTip());
    button->setStatusTip(command->statusTip());
    button->setEnabled(command->isEnabled());
    button->setData(command->data());
    button->setCheckable(checkStyle && command->isCheckable());
    button->setChecked(button->isCheckable() && command->isChecked());
    QObject::connect(button, &QAction::triggered, command, [command] { command->trigger(); });
    // With the button as context, the connection ends when its toolbar is deleted, while the
    // command lives on. setChecked emits no triggered signal, so copying the state back cannot run
    // the command again.
    QObject::connect(command, &QAction::changed, button, [button, command] {
        button->setEnabled(command->isEnabled());
        if (button->isCheckable())
            button->setChecked(command->isChecked());
    });
    return button;
}

void Build(QMainWindow& frame, CommandActions& actions, const ToolbarLayout& layout,
           bool userStyles)
{
    QToolBar* tb = NewToolBar(frame, 1);
    frame.addToolBar(Qt::TopToolBarArea, tb);
    for (std::size_t k = 0; k < layout.items.size(); ++k) {
        const ToolbarItem& item = layout.items[k];
        if (item.separator) {
            tb->addSeparator();
        } else {
            const ToolbarCommand& cmd = TOOLBAR_COMMANDS[std::size_t(item.command)];
            tb->addAction(
                Button(actions.Action(cmd.id), item.command, userStyles && cmd.checkStyle, tb));
        }
        // A second row starts only if items follow: with 5 items, wrapAfter 2 puts items 0 to 2 in
        // the first row, while wrapAfter 4 gives no break. The break must be added before the new
        // bar.
        if (int(k) == layout.wrapAfter && k + 1 < layout.items.size()) {
            frame.addToolBarBreak(Qt::TopToolBarArea);
            tb = NewToolBar(frame, 2);
            frame.addToolBar(Qt::TopToolBarArea, tb);
        }
    }
}

}  // namespace

std::vector<QToolBar*> MainToolBar::ToolBarsOf(QMainWindow& frame)
{
    std::vector<QToolBar*> out;
    for (int row = 1; row <= 2; ++row)
        if (auto* tb =
                frame.findChild<QToolBar*>(QString::fromLatin1(kToolBarName) + QString::number(row),
                                           Qt::FindDirectChildrenOnly))
            out.push_back(tb);
    return out;
}

void MainToolBar::DeleteToolBar(QMainWindow& frame)
{
    const auto bars = ToolBarsOf(frame);
    for (std::size_t k = 0; k < bars.size(); ++k) {
        QToolBar* tb = bars[k];
        // The break is identified by the bar that follows it, so it has to go while that bar is
        // still in the frame.
        if (k > 0)
            frame.removeToolBarBreak(tb);
        frame.removeToolBar(tb);
        // The buttons are children of the bar and go with it; the shared commands are not.
        delete tb;
    }
}

int MainToolBar::CreateDefaultToolBar(QMainWindow& frame, CommandActions& actions)
{
    DeleteToolBar(frame);
    Build(frame, actions, DefaultToolbarLayout(), false);
    return 1;
}

int MainToolBar::CreateUserToolBar(QMainWindow& frame, CommandActions& actions,
                                   const std::array<int, kToolbarCommandCount>& showFlags)
{
    DeleteToolBar(frame);
    Build(frame, actions, UserToolbarLayout(showFlags), true);
    return 1;
}
