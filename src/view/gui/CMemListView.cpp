/*
 * Fills a three-column list with one row per measurement and turns clicks, ticks and comment edits
 * into changes of the document, mostly by way of the view. A row keeps its measurement's address
 * as a key, which RowData looks up in the document before handing it out, so a row that outlived
 * its measurement yields null. The view's signals drive the display: dataListChanged rebuilds the
 * rows, the other two move the selection. m_filling is raised while the code itself changes the
 * list, and SelectCurrentData, which ends in UpdateButtons, brings the edit and the buttons into
 * line.
 */
#include "view/gui/CMemListView.h"

#include "data/CRmData.h"
#include "view/PanelOperations.h"
#include "view/gui/CDlgSelectDataSave.h"
#include "view/gui/CTarqoView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The role of column 0 under which a row keeps its measurement's address; from Qt::UserRole on,
// roles are free for applications, so it cannot clash with the text or the check state.
constexpr int kDataRole = Qt::UserRole + 1;
}

CMemListView::CMemListView(CTarqoView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName("CMemListView");
    list = new QTreeWidget(this);
    list->setObjectName("MemList");
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(3);
    list->setHeaderLabels({"Name", "Status", "Comment"});
    list->setColumnWidth(0, 120);
    list->setColumnWidth(1, 50);
    list->setColumnWidth(2, 200);
    saveButton = new QPushButton("Save", this);
    saveAsButton = new QPushButton("Save As", this);
    allBox = new QCheckBox("All", this);
    deleteButton = new QPushButton("Delete", this);
    renameButton = new QPushButton("Rename", this);
    renameButton->hide();
    commentEdit = new QLineEdit(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(saveAsButton);
    buttons->addWidget(allBox);
    buttons->addWidget(deleteButton);
    buttons->addWidget(renameButton);
    auto* comment = new QHBoxLayout;
    comment->addWidget(new QLabel("comment ", this));
    comment->addWidget(commentEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    layout->addLayout(comment);

    connect(allBox, &QCheckBox::clicked, this, [this] { OnAllClicked(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    // textEdited comes from the user's typing and not from setText, so the comment that
    // SelectCurrentData puts into the edit is not written back to a measurement.
    connect(commentEdit, &QLineEdit::textEdited, this, [this] { OnCommentChange(); });
    // The column is ignored: a click anywhere in the row makes its measurement current.
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (!m_filling)
            OnItemClick(list->indexOfTopLevelItem(item));
    });
    connect(&m_view, &CTarqoView::dataListChanged, this, [this] { RefreshList(); });
    connect(&m_view, &CTarqoView::dataSettingsToShow, this, [this] { SelectCurrentData(); });
    // A measurement chosen on the canvas, or made current again by a
    // window, is selected here too.
    connect(&m_view, &CTarqoView::currentDataChanged, this,
            [this](CRmData*, CTarqoView::CurrentChange how) {
                if (how == CTarqoView::CurrentChange::Canvas ||
                    how == CTarqoView::CurrentChange::Window)
                    SelectCurrentData();
            });

    RefreshList();
}

CMemListView::~CMemListView() = default;

CRmData* CMemListView::RowData(int row) const
{
    // Row -1, which OnCommentChange passes when nothing is selected, gives null here, and
    // topLevelItem answers null for a row past the end.
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    if (!item)
        return nullptr;
    auto* data = reinterpret_cast<CRmData*>(item->data(0, kDataRole).value<quintptr>());
    // Only a measurement that is still in the data list counts.
    return m_view.Doc().IndexOf(data) >= 0 ? data : nullptr;
}

// Rebuilds all rows from the document. The ticks come from m_selected, so ticks made row by row
// must have been taken over by StoreCheckStates before, or the rebuild puts them back.
void CMemListView::RefreshList()
{
    m_filling = true;
    list->clear();
    for (const auto& d : m_view.GetDataList()) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromStdString(d->GetName()));
        item->setText(1, QString::fromLatin1(view::panels::OriginCode(d->m_state)));
        item->setText(2, QString::fromStdString(d->m_info.comment));
        item->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(d.get())));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, d->m_selected ? Qt::Checked : Qt::Unchecked);
    }
    // Lowered before SelectCurrentData, which raises and lowers the flag itself; it is a plain
    // bool and does not count nested use.
    m_filling = false;
    SelectCurrentData();
}

void CMemListView::StoreCheckStates()
{
    // Rows whose measurement has left the document are passed over, since RowData answers null for
    // them.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (CRmData* d = RowData(i))
            d->m_selected = list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
}

void CMemListView::SelectCurrentData()
{
    m_filling = true;
    CRmData* current = m_view.GetCurrentData();
    if (current) {
        commentEdit->setEnabled(true);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // RowData answers null for a stale row, and current is not null here, so such a row
            // can never match.
            if (RowData(i) == current) {
                list->setCurrentItem(list->topLevelItem(i));
                list->topLevelItem(i)->setSelected(true);
                list->scrollToItem(list->topLevelItem(i));
                break;
            }
        }
        commentEdit->setText(QString::fromStdString(current->m_info.comment));
    } else {
        commentEdit->setEnabled(false);
        commentEdit->setText(" ");
        list->clearSelection();
    }
    m_filling = false;
    UpdateButtons();
}

void CMemListView::UpdateButtons()
{
    // All three start disabled, so the early return without a current measurement leaves none of
    // them usable. Delete and Save As need just a current measurement; Save also needs CanSave to
    // agree.
    saveButton->setEnabled(false);
    deleteButton->setEnabled(false);
    saveAsButton->setEnabled(false);
    CRmData* current = m_view.GetCurrentData();
    if (!current)
        return;
    deleteButton->setEnabled(true);
    saveAsButton->setEnabled(true);
    saveButton->setEnabled(view::panels::CanSave(*current));
}

// Writes m_selected at once along with the ticks, so no StoreCheckStates is needed after it,
// unlike after a tick on a single row.
void CMemListView::OnAllClicked()
{
    const Qt::CheckState s = allBox->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        list->topLevelItem(i)->setCheckState(0, s);
        if (CRmData* d = RowData(i))
            d->m_selected = s == Qt::Checked ? 1 : 0;
    }
}

void CMemListView::OnItemClick(int row)
{
    CRmData* m = RowData(row);
    if (!m)
        return;
    if (m_links.endEraseMode)
        m_links.endEraseMode();
    // Queued before SetCurrentData, because afterwards GetCurrentData answers the clicked
    // measurement and the former one could no longer be found this way.
    if (CRmData* old = m_view.GetCurrentData())
        m_view.InvalidateData(old);
    m_view.SetCurrentData(m);
    m_view.SetCurrentWave(nullptr);
    // As a choice on the canvas: the pages and every window that follows the
    // current measurement take it.
    m_view.FollowCurrentData(CTarqoView::CurrentChange::MemoryList);
    commentEdit->setText(QString::fromStdString(m->m_info.comment));
    // The handler of currentDataChanged in the constructor answers Canvas and Window but not
    // MemoryList, so the row and the buttons are brought up to date here.
    SelectCurrentData();
}

void CMemListView::OnDelete()
{
    CRmData* current = m_view.GetCurrentData();
    if (!current)
        return;
    // The rectangle is queued while the measurement still exists; after DeleteData the pointer may
    // be dead. If DeleteData refuses or the user cancels, the steps below just draw the
    // measurement again.
    m_view.InvalidateData(current);
    m_view.DeleteData();
    m_view.RenderDirtyRects();
    m_view.Repaint();
    m_view.m_modified = 1;
    SelectCurrentData();
}

void CMemListView::OnCommentChange()
{
    CRmData* current = m_view.GetCurrentData();
    if (!current || list->topLevelItemCount() == 0)
        return;
    // The selected row decides which measurement gets the comment. The list allows a single
    // selection, so at most one row is found; with none, row stays -1 and RowData ends the work.
    int row = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            row = i;
    CRmData* d = RowData(row);
    if (!d)
        return;
    const QString text = commentEdit->text();
    // The measurement gets what CutComment returns, while the row shows the text as typed until
    // the next refresh reads the stored comment.
    d->m_info.comment = view::panels::CutComment(text.toStdString());
    list->topLevelItem(row)->setText(2, text);
}

void CMemListView::AfterSave(const view::panels::SaveResult& r)
{
    if (r.showStatus)
        m_view.Doc().ShowStatusText(r.status);
    // The saved measurement's row shows its new origin, and whatever shows
    // its history (the Calculation page) follows what the save did to it:
    // the data list's change, which also refills this list.
    emit m_view.dataListChanged();
    // Runs after the signal, and needs all three: the file was written, the result asks for the
    // log entry, and a panel has set the link.
    if (r.written && r.logAcquisition && m_links.logDataSaved)
        m_links.logDataSaved();
}

void CMemListView::OnSave()
{
    CRmData* current = m_view.GetCurrentData();
    if (!current)
        return;
    AfterSave(view::panels::SaveData(*current));
}

void CMemListView::OnSaveAs()
{
    CRmData* current = m_view.GetCurrentData();
    if (!current)
        return;
    view::panels::SaveAsks asks;
    asks.askSavePath = m_links.askSavePath;
    asks.selectDataSave = m_links.selectDataSave;
    // Without a link of its own the choice goes to the standard dialog, placed over the top-level
    // window and not just this pane. askSavePath is handed on even when it is empty.
    if (!asks.selectDataSave)
        asks.selectDataSave = [this](view::panels::SelectDataSaveAnswer& a) {
            return CDlgSelectDataSave::Run(window(), a);
        };
    AfterSave(view::panels::SaveDataAs(*current, asks));
}
