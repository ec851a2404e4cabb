/*
 * Lists the hits whose area equals the smallest one and hands back the chosen one as a pointer.
 * Mouse, activation and key selection all end in Choose, which sets m_chosenHit and accepts.
 */
#include "view/gui/CDlgSelectObject.h"

#include "view/CanvasInteraction.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

// Keeps a reference to hits, not a copy: the vector must outlive the dialog and any use of
// m_chosenHit, which points into it.
CDlgSelectObject::CDlgSelectObject(const std::vector<CHitObject>& hits, std::int64_t smallestArea,
                                   QWidget* parent)
    : QDialog(parent), m_hits(hits)
{
    setWindowTitle("Object Selection");
    m_list = new QListWidget(this);
    m_list->setObjectName("1044");
    for (std::size_t k = 0; k < hits.size(); ++k) {
        if (hits[k].Area() != smallestArea)
            continue;
        m_list->addItem(QString::fromStdString(view::HitEntryText(hits[k])));
        // Areas 40, 12, 12 with smallest 12 give m_rows {1, 2}, so row 0 means hits[1].
        m_rows.push_back(int(k));
    }
    // Done before currentRowChanged is connected, so the preselection chooses nothing.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Choose(m_list->row(item)); });
    // Double click and Enter.
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { Choose(m_list->row(item)); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // A change of the selection by the keys chooses as well.
        if (m_list->hasFocus() && isVisible())
            Choose(row);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(320, 200);
}

void CDlgSelectObject::Choose(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_chosenHit = &m_hits[std::size_t(m_rows[std::size_t(row)])];
    accept();
}
