#include "data/gui/CDlgDataCompact.h"

#include "data/DataDialogs.h"
#include "data/DataSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The number of an edit read as unsigned, as typed: its leading digits
// (after spaces), read up to the first other character; 0 without any (a
// sign, letters) or when they make more than 32 bits. A number above the
// largest int32 reads as that largest: a start frame or a step past the
// frames, never a negative one.
std::int32_t UnsignedOf(const QLineEdit* edit)
{
    const QString text = edit->text();
    qsizetype k = 0;
    while (k < text.size() && text[k] == QLatin1Char(' '))
        ++k;
    quint64 v = 0;
    bool any = false;
    for (; k < text.size() && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); ++k) {
        any = true;
        v = v * 10 + quint64(text[k].unicode() - '0');
        if (v > 0xffffffffULL)
            return 0;
    }
    if (!any)
        return 0;
    return v > 0x7fffffffULL ? 0x7fffffff : std::int32_t(v);
}

}  // namespace

CDlgDataCompact::CDlgDataCompact(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Read condensed data");
    setModal(true);

    m_description = new QLabel(this);
    m_description->setObjectName("1239");
    m_startEdit = new QLineEdit(this);
    m_startEdit->setObjectName("1240");
    m_stepEdit = new QLineEdit(this);
    m_stepEdit->setObjectName("1241");
    m_block = new QLabel(this);
    m_block->setObjectName("1016");

    auto* form = new QFormLayout;
    form->addRow("start frame No.", m_startEdit);
    form->addRow("step num", m_stepEdit);
    auto* group = new QGroupBox("Data block to read", this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_block);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(buttons);

    connect(m_startEdit, &QLineEdit::textEdited, this, [this] {
        m_startFrame = UnsignedOf(m_startEdit);
        Recompute();
    });
    connect(m_stepEdit, &QLineEdit::textEdited, this, [this] {
        m_step = UnsignedOf(m_stepEdit);
        Recompute();
    });
}

void CDlgDataCompact::Prepare()
{
    m_memoryLimit = GetMaxMemSizeMb();
    CondensedReadRequest r;
    r.width = m_width;
    r.height = m_height;
    r.frameCount = m_frameCount;
    r.path = m_path;
    r.dual = m_dual;
    m_description->setText(QString::fromStdString(CondensedReadDescription(r, m_memoryLimit)));
    m_startFrame = 0;
    m_step = 1;
    m_startEdit->setText("0");
    m_stepEdit->setText("1");
    Recompute();
}

int CDlgDataCompact::exec()
{
    Prepare();
    return QDialog::exec();
}

void CDlgDataCompact::Recompute()
{
    m_endFrame =
        CondensedReadEndFrame(m_startFrame, m_step, m_width, m_height, m_frameCount, m_memoryLimit);
    m_block->setText(QString::fromStdString(
        CondensedReadBlockText(m_startFrame, m_endFrame, m_step, m_samplingTime)));
    // A longer text (more digits of frames and times) widens the block, its
    // box and the dialog once shown: the sizes given as it showed are
    // minimums the layout does not raise by itself.
    if (isVisible()) {
        m_block->setMinimumWidth(std::max(m_block->minimumWidth(), m_block->sizeHint().width()));
        for (QWidget* w = m_block->parentWidget(); w; w = w == this ? nullptr : w->parentWidget())
            if (QLayout* l = w->layout()) {
                l->invalidate();
                w->setMinimumSize(w->minimumSize().expandedTo(l->totalMinimumSize()));
            }
        resize(size().expandedTo(minimumSize()));
    }
    // A step of 0 or a start beyond the end frame cannot be read: OK waits
    // for numbers that can.
    m_ok->setEnabled(m_step >= 1 && m_startFrame <= m_endFrame);
}
