/*
 * Offers five I/O modes in a combo box that starts from the stored profile value. OK sends the
 * chosen mode to the camera and then stores it; Cancel does neither.
 */
#include "acquisition/gui/CDlgHX02Option.h"

#include "acquisition/Hx02Camera.h"
#include "app/CTarqoApp.h"
#include "platform/Profile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CDlgHX02Option::CDlgHX02Option(Hx02Camera& camera, QWidget* parent) : QDialog(parent), m_camera(camera)
{
    setWindowTitle("HX02 Setting Option");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Digital I/O (EXD2)", this));
    list = new QComboBox(this);
    list->addItems({"0 : Stimulation Ch-2", "1 : V-Sync", "2 : V-Sync & Acq", "3 : Odd frames & Acq",
                    "4 : Page number"});
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const int mode = CTarqoApp::Instance().GetProfile().GetInt("Tarqo", "HX02-IO", 0);
    // A stored value outside 0 to 4 leaves the list without a selection.
    list->setCurrentIndex(mode >= 0 && mode <= 4 ? mode : -1);
}

void CDlgHX02Option::accept()
{
    // The index is -1 while nothing is selected, and OK then applies mode 0.
    int mode = list->currentIndex();
    if (mode < 0 || mode > 4)
        mode = 0;
    // The list index is the offset from the base command, so the entries must stay in mode order.
    m_camera.SendCameraCommand(std::uint16_t(CAM_CMD_DIGITAL_IO + mode));
    CTarqoApp::Instance().GetProfile().WriteInt("Tarqo", "HX02-IO", mode);
    QDialog::accept();
}
