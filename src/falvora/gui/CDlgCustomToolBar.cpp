/*
 * Lets the user tick toolbar commands in a list and hands the result back as one flag per command.
 * The list is filled from the flags when first shown, edited by the user or by the all-on/off
 * button, and read back only on apply. Row number, flag index, command table index and picture
 * position are the same number throughout, so rows must not be sorted or removed. Both other exits
 * reject the dialog and differ only in m_returnToDefault.
 */
#include "falvora/gui/CDlgCustomToolBar.h"

#include "falvora/gui/CommandPictures.h"
#include "platform/gui/DialogButton.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// "All On/Off" remembers its state for the whole run: the first use clears
// all rows, the next sets all.
int g_allOnOff = 1;
}  // namespace

CDlgCustomToolBar::CDlgCustomToolBar(QWidget* parent) : QDialog(parent)
{
    // The array has no initialiser of its own, so it must be filled before anything reads it.
    m_showFlags.fill(1);
    setWindowTitle("User customize Toolbar");
    m_list = new QTreeWidget(this);
    m_list->setObjectName("1670");
    m_list->setGeometry(10, 10, 340, 400);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({"Icon", "Function"});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 250);
    m_list->setIconSize(QSize(16, 15));

    auto button = [this](int id, const char* text, QRect r) {
        return dialogs::MakeButton(this, id, text, r);
    };
    QPushButton* apply = button(1242, "Apply for Toolbar", QRect(360, 10, 140, 30));
    QPushButton* cancel = button(1419, "Cancel", QRect(360, 48, 140, 30));
    QPushButton* all = button(1671, "All On/Off", QRect(360, 120, 140, 30));
    QPushButton* reset = button(1672, "Return to Default", QRect(360, 158, 140, 30));
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
    connect(all, &QPushButton::clicked, this, [this] { OnAllOnOff(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReturnToDefault(); });
    setFixedSize(510, 420);
}

void CDlgCustomToolBar::showEvent(QShowEvent* event)
{
    // Filled once per dialog object: showing it again keeps the ticks, and flags preset after the
    // first show are not picked up.
    if (!m_filled)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgCustomToolBar::OnInitDialog()
{
    m_filled = true;
    m_list->clear();
    const QImage strip = ToolbarStrip();
    for (int j = 0; j < kToolbarCommandCount; ++j) {
        auto* item = new QTreeWidgetItem(m_list);
        // The strip holds the pictures side by side, so row 2 is cut out starting at twice the
        // picture width.
        item->setIcon(
            0, QIcon(QPixmap::fromImage(strip.copy(j * kCommandPictureWidth, 0,
                                                   kCommandPictureWidth, kCommandPictureHeight))));
        item->setText(0, " ");
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_showFlags[std::size_t(j)] ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromLatin1(TOOLBAR_COMMANDS[std::size_t(j)].name));
    }
}

void CDlgCustomToolBar::OnApply()
{
    // Without rows topLevelItem would return null, so a dialog that was never shown is filled
    // first.
    if (!m_filled)
        OnInitDialog();
    for (int j = 0; j < kToolbarCommandCount; ++j)
        m_showFlags[std::size_t(j)] = m_list->topLevelItem(j)->checkState(0) == Qt::Checked ? 1 : 0;
    accept();
}

void CDlgCustomToolBar::OnCancelButton()
{
    m_returnToDefault = 0;
    reject();
}

void CDlgCustomToolBar::OnAllOnOff()
{
    if (!m_filled)
        OnInitDialog();
    // Flips between 1 and 0 whatever the rows show: from 1 the first use gives 0 and clears them.
    // The value outlives the dialog.
    g_allOnOff = 1 - g_allOnOff;
    for (int j = 0; j < m_list->topLevelItemCount(); ++j)
        m_list->topLevelItem(j)->setCheckState(0, g_allOnOff ? Qt::Checked : Qt::Unchecked);
}

void CDlgCustomToolBar::OnReturnToDefault()
{
    // The dialog is rejected here too, so the caller has to look at this flag to tell the request
    // from a plain cancel. The show flags stay untouched.
    m_returnToDefault = 1;
    reject();
}
