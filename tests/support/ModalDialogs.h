// Answering modal dialogs and popup menus in GUI tests: an action runs on
// the next one as soon as it shows.
#pragma once

#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace guitest {

// How long a test waits for a dialog or menu to show: long enough for a
// machine whose every core is busy.
inline constexpr qint64 kShowLimitMs = 60000;

// Acts on the next modal dialog of type D as soon as it is shown (the test
// fails when none comes within kShowLimitMs). With `className`, only a
// dialog of that class counts: the dialogs it opens over, another
// WhenModal's business, are passed by.
template <typename D>
void WhenModal(std::function<void(D&)> act, const char* className = nullptr)
{
    auto* timer = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, since, act, className] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        if (dlg && className && qstrcmp(dlg->metaObject()->className(), className) != 0)
            dlg = nullptr;
        if (dlg) {
            timer->stop();
            timer->deleteLater();
            act(*dlg);
            // A failed step must not leave the dialog waiting forever.
            if (dlg->isVisible())
                static_cast<QDialog*>(dlg)->reject();
        } else if (since->elapsed() > kShowLimitMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << (className ? className : D::staticMetaObject.className());
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
        }
    });
    timer->start(10);
}

// Chooses the item `text` of the next popup menu (a context menu) as soon
// as it is shown; the test fails when none comes or it has no such item.
inline void WhenPopupMenu(const QString& text)
{
    auto* timer = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, since, text] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            for (QAction* a : menu->actions()) {
                if (a->text() == text) {
                    menu->setActiveAction(a);
                    a->trigger();
                    menu->close();
                    return;
                }
            }
            ADD_FAILURE() << "no menu item " << text.toStdString();
            menu->close();
        } else if (since->elapsed() > kShowLimitMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no popup menu";
        }
    });
    timer->start(10);
}

// Types `file` into an open dialog's name field and closes it with OK (the
// dialog's file list fills in the background).
inline void ChooseFile(QFileDialog& dlg, const std::filesystem::path& file)
{
    const QString path = QString::fromStdString(file.string());
    auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText(path);
    EXPECT_TRUE(WaitFor([&] { return dlg.selectedFiles() == QStringList{path}; }, kShowLimitMs))
        << dlg.selectedFiles().join(",").toStdString();
    static_cast<QDialog&>(dlg).done(QDialog::Accepted);
}

// Presses Return in `field` of the shown modal dialog `dlg`; a message box
// the dialog shows meanwhile is read into `warning` and closed. True when
// the dialog closed.
inline bool ReturnReadingWarnings(QDialog& dlg, QLineEdit* field, std::string& warning)
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = b->text().toStdString();
            b->accept();
        }
    });
    watch.start(10);
    field->setFocus();
    KeyTo(field, Qt::Key_Return);
    return !dlg.isVisible();
}

// What the next file dialog did with a typed name: whether it showed,
// whether Return closed it, and the text of a box of its own (its "File not
// found", say) shown meanwhile.
struct TypedName {
    bool shown = false;
    bool closed = false;
    std::string warning;
};

// Types `typed` into the next file dialog's name field as soon as it shows
// and presses Return there, as a user does; `out` (alive until the dialog
// has run) says what happened.
inline void WhenFileDialogTypes(const std::filesystem::path& typed, TypedName& out)
{
    WhenModal<QFileDialog>([&out, typed](QFileDialog& dlg) {
        out.shown = true;
        auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        const QString path = QString::fromStdString(typed.string());
        // Typing in the field drops the file the dialog proposed from the
        // list's selection, which would otherwise be answered instead.
        name->setFocus();
        for (QAbstractItemView* list : dlg.findChildren<QAbstractItemView*>())
            if (list->selectionModel())
                list->selectionModel()->clearSelection();
        name->setText(path);
        ASSERT_TRUE(WaitFor([&] { return dlg.selectedFiles() == QStringList{path}; }, kShowLimitMs))
            << dlg.selectedFiles().join(",").toStdString();
        out.closed = ReturnReadingWarnings(dlg, name, out.warning);
    });
}

}  // namespace guitest
