/*
 * Shows the text lines that InformationLines makes from a measurement in a modal list with a
 * single OK button. The caller sets m_data before exec().
 */
#include "data/gui/CDlgInformation.h"

#include "data/InformationLines.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

CDlgInformation::CDlgInformation(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("File Header Information");
    setModal(true);
    m_list = new QListWidget(this);
    m_list->setObjectName("1044");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 360);
}

void CDlgInformation::Prepare()
{
    // exec() fills the list on each run, so the old lines must go first or they would appear
    // twice.
    m_list->clear();
    // Header files hold bytes of the system's code page: taken as Latin-1.
    for (const std::string& line : InformationLines(m_data))
        m_list->addItem(QString::fromLatin1(line.data(), qsizetype(line.size())));
}

int CDlgInformation::exec()
{
    Prepare();
    return QDialog::exec();
}
