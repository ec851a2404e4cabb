/*
 * Shows a borrowed picture unscaled at the window's top left corner. Size and title are set on the
 * first show, and each paint reads the picture again, so it must outlive the dialog.
 */
#include "processing/gui/CDlgVibrationDisp.h"

#include "data/CRmData.h"

#include <QPainter>

CDlgVibrationDisp::CDlgVibrationDisp(const QImage* picture, int width, int height, const std::string& name,
                                     QWidget* parent)
    : QDialog(parent), m_picture(picture), m_width(width), m_height(height), m_name(name)
{
    setObjectName("CDlgVibrationDisp");
    setWindowTitle("Vibration Remove Verify( Black=Original wave, Red = Vibration Wave)");
}

bool CDlgVibrationDisp::OnInitDialog()
{
    // showEvent comes here on every show; without the flag a later show would undo a size the user
    // had set.
    if (m_initialised)
        return true;
    m_initialised = true;
    resize(m_width, m_height);
    setWindowTitle(QString::fromStdString(m_name) +
                   ":Vibration Remove Verify( Black=Original wave, Red = Vibration Wave)");
    return true;
}

void CDlgVibrationDisp::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgVibrationDisp::paintEvent(QPaintEvent*)
{
    // Leaves the window blank when there is no picture.
    if (!m_picture || m_picture->isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), *m_picture, QRect(0, 0, m_width, m_height));
}

void ShowVibrationVerifyWindow(CRmData& data, const std::function<int(CDlgVibrationDisp&)>& run)
{
    CDlgVibrationDisp dialog(data.m_vibrationBitmap.get(), 1000, 800, data.GetName());
    // A given run function takes the place of the modal loop.
    if (run)
        run(dialog);
    else
        dialog.exec();
}
