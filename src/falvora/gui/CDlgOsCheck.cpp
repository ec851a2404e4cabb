/*
 * Asks which kind of operating system is in use and turns the checked button into m_engMode when
 * OK is pressed; closing it any other way leaves m_engMode as it was.
 */
#include "falvora/gui/CDlgOsCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CDlgOsCheck::CDlgOsCheck(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("OS setting");
    auto* text = new QLabel("To display tab page correct,\n please choose OS you are using.", this);
    text->setGeometry(10, 10, 260, 40);
    m_japanese = new QRadioButton("Japanese OS", this);
    m_japanese->setObjectName("1487");
    m_japanese->setGeometry(20, 56, 200, 22);
    m_other = new QRadioButton("Non-Japanese OS", this);
    m_other->setObjectName("1488");
    m_other->setGeometry(20, 80, 200, 22);
    // One button is checked from the start and the pair excludes each other, so OnOK can decide by
    // m_other alone.
    m_japanese->setChecked(true);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(90, 112, 90, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    setFixedSize(280, 150);
}

void CDlgOsCheck::OnOK()
{
    m_engMode = m_other->isChecked() ? 1 : 0;
    accept();
}
