/*
 * Edits the sampling time of one measurement: the first show fills the title and the edit, and OK
 * checks the number, stores it in the geometry and closes. The measurement is used through its
 * pointer at both moments, so it has to stay alive while the dialog is open; with null nothing is
 * filled or stored.
 */
#include "data/gui/CDlgEditSamplingTime.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

CDlgEditSamplingTime::CDlgEditSamplingTime(QWidget* parent, CRmData* data)
    : QDialog(parent), m_data(data)
{
    setWindowTitle("Edit sampling time");
    auto* label = new QLabel("Sampling time (ms)", this);
    label->setGeometry(10, 14, 130, 20);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("1549");
    m_edit->setGeometry(140, 12, 100, 24);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(40, 50, 90, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(140, 50, 90, 28);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(260, 90);
}

void CDlgEditSamplingTime::showEvent(QShowEvent* event)
{
    // Showing the dialog again must not overwrite what the user typed.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgEditSamplingTime::OnInitDialog()
{
    m_initialised = true;
    if (!m_data)
        return;
    setWindowTitle(
        QString::fromStdString(text::FormatC("Edit Sampling Time(%s)", m_data->GetName().c_str())));
    m_edit->setText(
        QString::fromStdString(text::FormatC("%.3f", double(m_data->m_geometry.samplingTime))));
}

void CDlgEditSamplingTime::OnOK()
{
    const auto value = text::ParseDoubleC(m_edit->text().toStdString());
    // Text that does not parse leaves the dialog open without a message.
    if (!value)
        return;
    // The sign is tested after narrowing to float, so 1e-50, which becomes 0 there, is refused
    // too.
    if (!std::isfinite(*value) || float(*value) <= 0.0f) {
        msg::Report("Error[RM 0328]: The sampling time must be a number above 0 ms.");
        return;
    }
    if (m_data)
        m_data->m_geometry.samplingTime = float(*value);
    accept();
}
