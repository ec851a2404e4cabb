/*
 * Offers two drop-down lists whose row numbers are exchanged with the caller through two public
 * indices. Showing the dialog copies the indices into the lists, and OK copies them back; Cancel
 * leaves them as they were.
 */
#include "falvora/gui/CDlgCanvasSize.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

CDlgCanvasSize::CDlgCanvasSize(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Canvas Size");
    setObjectName("CDlgCanvasSize");
    m_sizes = new QComboBox(this);
    m_sizes->setObjectName("1082");
    m_sizes->addItems(
        {"1024 x  800  pixel ", "1600 x 1024 pixel", "1600 x 1200 pixel", "2048 x 1600 pixel"});
    m_pages = new QComboBox(this);
    m_pages->setObjectName("1655");
    // Row k - 1 stands for k pages, so the default index 3 shows 4 pages.
    for (int k = 1; k <= 10; ++k) m_pages->addItem(QString::number(k).rightJustified(3));

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow("Canvas Size", m_sizes);
    form->addRow("Number of pages", m_pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
}

void CDlgCanvasSize::OnInitDialog()
{
    // An index outside the list shows no choice: with four sizes, 4 becomes -1.
    m_sizes->setCurrentIndex(m_sizeIndex >= 0 && m_sizeIndex < m_sizes->count() ? m_sizeIndex : -1);
    m_pages->setCurrentIndex(m_pageIndex >= 0 && m_pageIndex < m_pages->count() ? m_pageIndex : -1);
}

void CDlgCanvasSize::OnOK()
{
    m_sizeIndex = m_sizes->currentIndex();
    m_pageIndex = m_pages->currentIndex();
    accept();
}

void CDlgCanvasSize::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // reloading then would discard choices not yet confirmed.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}
