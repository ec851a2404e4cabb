/*
 * Lets the user pick a start frame, an end frame and a step, with the public members as the
 * carrier. Ask copies the request into them before the dialog runs, exec writes them into the
 * edits, and accept reads the edits back. Members therefore have to be set before exec, and
 * cancelling leaves them untouched.
 */
#include "data/gui/CDlgAVISetRange.h"

#include "data/DataDialogs.h"
#include "data/gui/RunRangeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The number of an edit as an unsigned integer; false when the text is none.
bool UnsignedOf(const QLineEdit* edit, std::int32_t& out)
{
    // Empty text, a minus sign or trailing letters make the conversion fail, and out then keeps
    // its old value.
    bool ok = false;
    const qulonglong v = edit->text().trimmed().toULongLong(&ok);
    if (!ok)
        return false;
    // Larger numbers are capped instead of wrapping to a negative one: 3000000000 becomes
    // 2147483647.
    out = v > 0x7fffffffULL ? 0x7fffffff : std::int32_t(v);
    return true;
}

}  // namespace

CDlgAVISetRange::CDlgAVISetRange(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Set Range of AVI/TIFF File");
    setModal(true);
    m_start = new QLineEdit(this);
    m_start->setObjectName("1103");
    m_end = new QLineEdit(this);
    m_end->setObjectName("1104");
    m_stepEdit = new QLineEdit(this);
    m_stepEdit->setObjectName("1005");
    m_max = new QLabel(this);
    m_max->setObjectName("1549");
    auto* form = new QFormLayout;
    form->addRow("Start Frm No.", m_start);
    form->addRow("End Frm No.", m_end);
    form->addRow("Step Frm num", m_stepEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgAVISetRange::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_max);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CDlgAVISetRange::Prepare()
{
    m_start->setText(QString::number(std::uint32_t(m_startFrame)));
    m_end->setText(QString::number(std::uint32_t(m_endFrame)));
    m_stepEdit->setText(QString::number(std::uint32_t(m_step)));
    m_max->setText(QString::asprintf("MaxFrm=%d", m_maximum));
}

int CDlgAVISetRange::exec()
{
    Prepare();
    return QDialog::exec();
}

void CDlgAVISetRange::accept()
{
    // The results are ignored on purpose of the fallback: an edit without a readable number keeps
    // the value its member had, and the dialog still closes.
    UnsignedOf(m_start, m_startFrame);
    UnsignedOf(m_end, m_endFrame);
    UnsignedOf(m_stepEdit, m_step);
    QDialog::accept();
}

bool CDlgAVISetRange::Ask(FrameRangeRequest& request)
{
    CDlgAVISetRange dlg(nullptr);
    dlg.m_startFrame = request.startFrame;
    dlg.m_endFrame = request.endFrame;
    dlg.m_step = request.step;
    dlg.m_maximum = request.frameCount;
    return RunRangeDialog(dlg, request);
}
