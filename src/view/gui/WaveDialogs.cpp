/*
 * Builds three small dialogs and moves values between their public members and their controls. A
 * caller sets the members, calls exec, which fills the controls from them, and reads the members
 * back after OK. The point dialog parses its two edits only when OK is pressed, while the two list
 * dialogs store a choice the moment the user makes it.
 */
#include "view/gui/WaveDialogs.h"

#include "platform/MessageReport.h"
#include "view/WaveCommands.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace {

// Wires only Cancel; each dialog connects accepted itself. The dialog is the parent and so deletes
// the box.
QDialogButtonBox* OkCancel(QDialog* dlg)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(b, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return b;
}

}  // namespace

CDlgWaveDisp::CDlgWaveDisp(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Wave Display Point");
    m_xEdit = new QLineEdit(this);
    m_xEdit->setObjectName("1003");
    m_yEdit = new QLineEdit(this);
    m_yEdit->setObjectName("1004");
    auto* buttons = OkCancel(this);
    // QDialog::accept is virtual, so this reaches CDlgWaveDisp::accept and its check of the input.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(" x=", this), 0, 0);
    grid->addWidget(m_xEdit, 0, 1);
    grid->addWidget(new QLabel(" y=", this), 1, 0);
    grid->addWidget(m_yEdit, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

int CDlgWaveDisp::exec()
{
    m_xEdit->setText(QString::number(m_x));
    m_yEdit->setText(QString::number(m_y));
    return QDialog::exec();
}

void CDlgWaveDisp::accept()
{
    if (Take())
        QDialog::accept();
}

bool CDlgWaveDisp::Take()
{
    bool okX = false, okY = false;
    const int x = m_xEdit->text().trimmed().toInt(&okX);
    const int y = m_yEdit->text().trimmed().toInt(&okY);
    // Both texts are parsed before either member is written: with x "12" and y "4.5" the second
    // fails and m_x keeps its old value too. An empty text or a number beyond the int range fails
    // as well.
    if (!okX || !okY) {
        msg::Report("Please enter an integer.");
        return false;
    }
    m_x = x;
    m_y = y;
    return true;
}

CDlgWaveLine::CDlgWaveLine(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Wave Line Width");
    m_list = new QComboBox(this);
    m_list->setObjectName("1244");
    m_list->addItems({"normal ", " thick"});
    // activated comes from the user's choice, not from setCurrentIndex in exec. It writes at once,
    // before OK, so exec's result is what tells whether the choice was confirmed.
    connect(m_list, &QComboBox::activated, this, [this](int i) { m_lineWidth = i; });
    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Wave Line Width", this), 0, 0);
    grid->addWidget(m_list, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);
}

int CDlgWaveLine::exec()
{
    // Any width but 1 shows as normal: 3 selects row 0 and stays 3 unless the user picks a row.
    m_list->setCurrentIndex(m_lineWidth == 1 ? 1 : 0);
    return QDialog::exec();
}

CDlgWaveSize::CDlgWaveSize(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Image Zoom & Wave Length Size ");
    m_zoomList = new QComboBox(this);
    m_zoomList->setObjectName("1120");
    m_zoomList->addItems({" x 1", " x 2", " x 3", " x 4", " 1/2", " 1/4"});
    m_sizeList = new QComboBox(this);
    m_sizeList->setObjectName("1082");
    m_sizeList->addItems({" 150", " 200", " 300", " 400"});
    // Only a change by the user stores a value.
    connect(m_zoomList, &QComboBox::activated, this,
            [this](int i) { m_zoom = view::ZoomOfItem(i); });
    connect(m_sizeList, &QComboBox::activated, this,
            [this](int i) { m_waveSize = view::WaveSizeOfItem(i); });
    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Image Zoom", this), 0, 0);
    grid->addWidget(m_zoomList, 0, 1);
    grid->addWidget(new QLabel("Wave Length Size", this), 1, 0);
    grid->addWidget(m_sizeList, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

int CDlgWaveSize::exec()
{
    m_zoomList->setCurrentIndex(view::ZoomItem(m_zoom));
    m_sizeList->setCurrentIndex(view::WaveSizeItem(m_waveSize));
    return QDialog::exec();
}
