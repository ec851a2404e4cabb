/*
 * Asks for a canvas page through a combo box whose entry index is the page number itself. The
 * constructor brings the given page into range, and accept stores the chosen index in m_page
 * before closing.
 */
#include "view/gui/CDlgSelectCanvasPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

// Anything outside 0 to 3 becomes 0, all pages, so 7 gives 0 rather than 3.
int ValidCanvasImagePage(int page)
{
    return page >= 0 && page <= 3 ? page : 0;
}

CDlgSelectCanvasPage::CDlgSelectCanvasPage(QWidget* parent, int page)
    : QDialog(parent), m_page(ValidCanvasImagePage(page))
{
    setWindowTitle("Select canvas page(Canas Image Save As..)");
    auto* layout = new QVBoxLayout(this);
    m_list = new QComboBox(this);
    m_list->setObjectName("1655");
    m_list->addItems({" All Pages", " 1 page ", " 2 page", " 3 page"});
    m_list->setCurrentIndex(m_page);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // accept is virtual, so OK reaches the override below with its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CDlgSelectCanvasPage::accept()
{
    const int page = m_list->currentIndex();
    if (page < 0 || page > 3)
        return;  // no valid choice: the dialog stays
    m_page = page;
    QDialog::accept();
}
