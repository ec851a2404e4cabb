/*
 * Takes one numeric parameter as text and shows the logical DPI of the dialog's screen below it.
 * The text is kept as typed in m_valueText, and accept stores it only if
 * view::IsTabParameterNumber agrees.
 */
#include "view/gui/CDlgTabParam.h"

#include "platform/MessageReport.h"
#include "view/TabFontScale.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

CDlgTabParam::CDlgTabParam(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Setting parameter for tab control");
    edit = new QLineEdit(QString::fromStdString(m_valueText), this);
    edit->setAlignment(Qt::AlignCenter);
    resolution = new QLabel(this);
    // Without a screen the label stays empty.
    if (QScreen* screen = this->screen())
        resolution->setText(QString("DPI : %1 x %2")
                                .arg(int(screen->logicalDotsPerInchX()))
                                .arg(int(screen->logicalDotsPerInchY())));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgTabParam::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Parameter", this), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(resolution, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

// Input that is not a number reports an error and returns before QDialog::accept, so the dialog
// stays open with the typed text and m_valueText keeps its earlier value.
void CDlgTabParam::accept()
{
    const std::string text = edit->text().toStdString();
    if (!view::IsTabParameterNumber(text)) {
        msg::Report("Error: please intput a number!");
        return;
    }
    m_valueText = text;
    QDialog::accept();
}
