/*
 * Shows the stimulus lines found in a header and lets the user tick up to two channels. The caller
 * passes the lines first; the first show parses them, fills the labels and enables the boxes of
 * valid channels. OK copies the ticks into members, which can be read after the dialog has closed.
 */
#include "data/gui/CDlgStimWave02.h"

#include "data/StimulusLines.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDlgStimWave02::CDlgStimWave02(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Display Stim wave of HX02"));
    auto* layout = new QGridLayout(this);
    m_ch1 = new QCheckBox(QStringLiteral("CH1"), this);
    m_ch2 = new QCheckBox(QStringLiteral("CH2"), this);
    // Both boxes stay locked until OnInitDialog has found a valid line for them.
    m_ch1->setEnabled(false);
    m_ch2->setEnabled(false);
    m_ch1Text = new QLabel(this);
    m_ch2Text = new QLabel(this);
    m_delayedText = new QLabel(this);
    m_delayFramesText = new QLabel(this);
    layout->addWidget(m_ch1, 0, 0);
    layout->addWidget(m_ch1Text, 0, 1);
    layout->addWidget(m_ch2, 1, 0);
    layout->addWidget(m_ch2Text, 1, 1);
    layout->addWidget(m_delayedText, 2, 1);
    layout->addWidget(m_delayFramesText, 3, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgStimWave02::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgStimWave02::reject);
    layout->addWidget(buttons, 4, 0, 1, 2);
}

void CDlgStimWave02::OnInitDialog()
{
    m_initialised = true;
    // Reset before the null test, so that without header lines the caller gets a default record
    // and both boxes stay disabled.
    m_pulseInfo = AqsPulseInfo{};
    m_ch1->setEnabled(false);
    m_ch2->setEnabled(false);
    if (!m_lines)
        return;
    const StimulusLines parsed = ParseStimulusLines(*m_lines, false);
    m_pulseInfo = parsed.info;
    auto show = [](QLabel* label, const std::string& line) {
        // A line missing from the header leaves its label as it is.
        if (!line.empty())
            label->setText(QString::fromStdString(line));
    };
    show(m_ch1Text, parsed.ch1Line);
    show(m_ch2Text, parsed.ch2Line);
    show(m_delayedText, parsed.delayedLine);
    show(m_delayFramesText, parsed.delayFramesLine);
    // A CH line enables its box; one without four numbers disables it again.
    m_ch1->setEnabled(parsed.ch1Valid);
    m_ch2->setEnabled(parsed.ch2Valid);
}

void CDlgStimWave02::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgStimWave02::accept()
{
    // The ticks are copied only on OK; after Cancel both members keep their earlier values, 0 at
    // first.
    m_ch1Checked = m_ch1->isChecked() ? 1 : 0;
    m_ch2Checked = m_ch2->isChecked() ? 1 : 0;
    QDialog::accept();
}
