/*
 * Offers two check boxes and turns them into a bit mask when the dialog is accepted. Until then,
 * and after Cancel, GetMask() keeps its previous value, which is 0 at first.
 */
#include "data/gui/CDlgStimWave.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

CDlgStimWave::CDlgStimWave(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Stimulation Wave Display"));
    auto* layout = new QVBoxLayout(this);
    m_stim1 = new QCheckBox(QStringLiteral("Stimulation 1"), this);
    m_stim2 = new QCheckBox(QStringLiteral("Stimulation 2"), this);
    m_stim1->setChecked(true);
    m_stim2->setChecked(false);
    layout->addWidget(m_stim1);
    layout->addWidget(m_stim2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgStimWave::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgStimWave::reject);
    layout->addWidget(buttons);
}

void CDlgStimWave::accept()
{
    // Built from zero on each OK, so no bit of an earlier choice survives: both boxes give 0x300,
    // none gives 0.
    m_mask = 0;
    if (m_stim1->isChecked())
        m_mask |= 0x100;
    if (m_stim2->isChecked())
        m_mask |= 0x200;
    QDialog::accept();
}
