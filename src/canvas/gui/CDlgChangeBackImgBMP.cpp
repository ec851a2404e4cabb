/*
 * Lets the user swap the background under a measurement's frames for a picture file, or take the
 * swap back. A choice in OnBrowse goes through ChoosePicture, which only loads a preview and
 * remembers the path. The measurement itself changes in OnOK or OnUndo, which set the image
 * source, pass a path to SetBackgroundPicture and close the dialog as accepted.
 */
#include "canvas/gui/CDlgChangeBackImgBMP.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/WaitCursor.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

}  // namespace

CDlgChangeBackImgBMP::CDlgChangeBackImgBMP(QWidget* parent, CRmData* data)
    : QDialog(parent), m_data(data)
{
    setWindowTitle("Change background image as BMP");
    m_dataLabel = new QLabel(this);
    m_dataLabel->setObjectName("1485");
    m_dataLabel->setGeometry(10, 10, 300, 20);
    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setObjectName("1510");
    m_fileEdit->setReadOnly(true);
    m_fileEdit->setGeometry(10, 40, 260, 24);
    auto* browse = dialogs::MakeButton(this, 1232, "\xE3\x83\xBB\xE3\x83\xBB\xE3\x83\xBB", QRect(276, 40, 34, 24));
    auto* attention = new QLabel("**Attention**", this);
    attention->setGeometry(10, 76, 300, 18);
    auto* note = new QLabel(
        "If the X-Y size of BMP is different from that of the original, check [interpolation] and "
        "the size will be adjusted.  Display speed becomes slow in movie mode.",
        this);
    note->setWordWrap(true);
    note->setGeometry(10, 96, 300, 80);
    m_ok = dialogs::MakeButton(this, dialogs::kIdOk, "OK", QRect(330, 10, 90, 28));
    auto* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(330, 44, 90, 28));
    m_undo = dialogs::MakeButton(this, 1486, "Undo", QRect(330, 100, 90, 28));
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_undo, &QPushButton::clicked, this, [this] { OnUndo(); });
    setFixedSize(430, 410);
}

// The path is stored in the measurement as well as handed to the images. Empty slots in the image
// list are skipped.
void CDlgChangeBackImgBMP::SetBackgroundPicture(CRmData& data, const std::string& path)
{
    data.m_backgroundPicturePath = path;
    for (auto& image : data.m_images)
        if (image)
            image->SetPicture(path);
}

void CDlgChangeBackImgBMP::showEvent(QShowEvent* event)
{
    // A dialog can get more than one show event. Without the flag a later one would run the setup
    // again and disable OK after a picture had been chosen.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgChangeBackImgBMP::OnInitDialog()
{
    m_initialised = true;
    if (m_data)
        m_dataLabel->setText(QString::fromStdString(
            text::FormatC("%s (%3dx%3d)", m_data->GetName().c_str(),
                          int(m_data->m_geometry.roiWidth), int(m_data->m_geometry.roiHeight))));
    // Undo is offered only while a picture stands in for the background, which is image source 2.
    m_undo->setEnabled(m_data && m_data->m_info.imageSource == 2);
    // OK stays off until ChoosePicture has set a path, so OnOK cannot run from the button with an
    // empty one.
    m_ok->setEnabled(false);
}

void CDlgChangeBackImgBMP::OnBrowse()
{
    FileDialogRequest r;
    r.save = false;
    r.defaultExtension = "bmp";
    r.filter = "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
    // A cancelled dialog gives no path, and the earlier choice, its preview and the state of OK
    // stay as they were.
    if (const auto path = AskFileName(this, r))
        ChoosePicture(*path);
}

void CDlgChangeBackImgBMP::ChoosePicture(const std::string& path)
{
    m_picture = QImage();
    QImageReader reader(QString::fromStdString(path));
    m_picture = reader.read();  // a file that cannot be read leaves it empty
    m_fileEdit->setText(QString::fromStdString(
        text::FormatC("%s (%3dx%3d)", folders::LastPathComponent(path).c_str(), m_picture.width(),
                      m_picture.height())));
    m_chosenPath = path;
    // Schedules paintEvent, which draws the new preview or, when the picture is empty, leaves its
    // place blank.
    update();
    m_ok->setEnabled(true);
}

void CDlgChangeBackImgBMP::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_picture.isNull() || m_picture.width() <= 0 || m_picture.height() <= 0)
        return;
    // The smaller ratio fits the picture into 200 x 200 and keeps its proportions. A 400 x 100
    // picture gets min(0.5, 2.0) = 0.5 and is drawn 200 x 50; a 50 x 50 one is enlarged to 200 x
    // 200.
    const double s = std::min(200.0 / m_picture.width(), 200.0 / m_picture.height());
    const int w = int(m_picture.width() * s);
    const int h = int(m_picture.height() * s);
    QPainter p(this);
    p.drawImage(QRect(10, 200, w, h), m_picture);
}

void CDlgChangeBackImgBMP::OnOK()
{
    if (m_data) {
        dialogs::WaitCursor wait;
        m_data->m_info.imageSource = 2;
        SetBackgroundPicture(*m_data, m_chosenPath);
    }
    accept();
}

void CDlgChangeBackImgBMP::OnUndo()
{
    if (m_data) {
        dialogs::WaitCursor wait;
        m_data->m_info.imageSource = 0;
        // The empty path clears the stored one, and image source 0 selects the measurement's own
        // background again.
        SetBackgroundPicture(*m_data, "");
    }
    accept();
}
