/*
 * Edits the shift and gain of a measurement's colour table and shows the effect on a preview
 * image. Create needs m_data and sets up the preview, the editor state and an off-screen picture.
 * A drag or Set Value changes the editor, ApplyShiftGain rebuilds the table for the preview, and
 * DrawEditor redraws the picture; paintEvent copies that picture and lays the red cross over it.
 * The preview belongs to the measurement, so each way of ending the window has to delete it there
 * while m_data is still valid.
 */
#include "canvas/gui/CDlgColorEdit_2dim.h"

#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>

#include <new>

using coloreditor::DrawTextAt;
using coloreditor::TextAlign;

CDlgColorEdit_2dim::CDlgColorEdit_2dim(QWidget* parent, ColorEditorLinks links)
    : QDialog(parent), m_links(std::move(links))
{
    setWindowTitle("Color Table Edit for 2 Dimemsion");
    setModal(false);
    setFont(platform::SuiteFont(12));
    // A failed allocation is reported but does not stop the editor: DrawEditor leaves out the
    // colour bar unless m_barOk is set.
    try {
        m_barPixels.Resize(256, 20);
        m_barOk = true;
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG 0560]: memory error");
    }
    const int x = kPictureWidth + 10;
    auto* shiftLabel = new QLabel("Shift", this);
    shiftLabel->setGeometry(x, 460, 50, 20);
    m_shiftEdit = new QLineEdit(this);
    m_shiftEdit->setObjectName("1420");
    m_shiftEdit->setGeometry(x + 50, 460, 70, 22);
    auto* gainLabel = new QLabel("Gain", this);
    gainLabel->setGeometry(x, 490, 50, 20);
    m_gainEdit = new QLineEdit(this);
    m_gainEdit->setObjectName("1168");
    m_gainEdit->setGeometry(x + 50, 490, 70, 22);
    auto button = [this](int id, const char* text, QRect r) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::number(id));
        b->setGeometry(r);
        // An auto-default button with the focus would take Enter as a click before the dialog's
        // keyPressEvent saw the key.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* setValue = button(1055, "Set Value", QRect(x, 522, 120, 28));
    QPushButton* saveAs = button(1232, "Save As...", QRect(x, 580, 120, 28));
    QPushButton* help = button(57670, "Help", QRect(x, 620, 120, 28));
    QPushButton* closeButton = button(2, "Close", QRect(x, 660, 120, 28));
    connect(setValue, &QPushButton::clicked, this, [this] { OnSetValue(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    // The program's help: the editor has no handler of its own.
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_links.help)
            m_links.help();
    });
    setFixedSize(kPictureWidth + 140, kPictureHeight);
}

CDlgColorEdit_2dim::~CDlgColorEdit_2dim()
{
    // Covers a window destroyed while still open. After DestroyWindow m_open is false, so the
    // preview is not deleted a second time.
    if (m_open && m_data)
        m_data->DeletePreviewImage();
}

bool CDlgColorEdit_2dim::Create()
{
    // This is the guard for OnInitDialog, which uses m_data without testing it. A second call
    // while open is refused, so a running edit is not started over.
    if (m_open || !m_data)
        return false;
    OnInitDialog();
    show();
    return true;
}

void CDlgColorEdit_2dim::OnInitDialog()
{
    m_picture = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    m_data->CreatePreviewImage();
    m_open = true;
    // Editing starts from the preview's palette, and from the measurement's own when there is no
    // preview. The preview therefore has to be created first, and Start has to run before
    // DrawEditor reads the table.
    ColorTable base = m_data->m_palette;
    if (const CRmImg* preview = m_data->m_previewImage.get())
        base = preview->GetPalette();
    m_editor.Start(base);
    DrawEditor();
    ShowValues();
    update();
}

void CDlgColorEdit_2dim::DestroyWindow()
{
    // Makes repeated calls harmless, since closeEvent and the owner may both end up here.
    if (!m_open)
        return;
    m_picture = QImage();
    if (m_data)
        m_data->DeletePreviewImage();
    m_open = false;
    hide();
}

void CDlgColorEdit_2dim::LetGoOfData(CRmData* data)
{
    if (!data || data != m_data)
        return;
    if (m_open)
        m_data->DeletePreviewImage();
    // Cleared after the preview is deleted but before close(), so that whatever closing sets off
    // no longer reaches the departing measurement.
    m_data = nullptr;
    if (m_open)
        close();
}

void CDlgColorEdit_2dim::ApplyShiftGain()
{
    m_editor.ApplyShiftGain();
    if (m_data)
        if (CRmImg* preview = m_data->m_previewImage.get())
            preview->SetPalette(m_editor.Table());
}

void CDlgColorEdit_2dim::DrawEditor()
{
    if (m_picture.isNull())
        return;
    const ColorTable& t = m_editor.Table();
    // The preview gets the current table before DrawPreviewImage below, so the image is drawn in
    // the same colours as the histogram and the bar.
    if (m_data)
        if (CRmImg* preview = m_data->m_previewImage.get())
            preview->SetPalette(t);
    QPainter p(&m_picture);
    p.fillRect(m_picture.rect(), Qt::white);
    p.setBrush(Qt::NoBrush);
    p.setFont(platform::SuiteFont(13));
    if (m_data)
        m_data->DrawPreviewImage(p);
    p.setPen(Qt::black);
    p.setFont(platform::SuiteFont(13));
    DrawTextAt(p, 10, 300, "[HistGram]");
    DrawTextAt(p, 10, 380, "[Bar]");
    if (m_data)
        if (const CRmImg* preview = m_data->m_previewImage.get())
            coloreditor::DrawHistogram(p, preview->GetHistogram(), t);
    if (m_barOk)
        coloreditor::DrawColorBar(p, t, m_barPixels);

    p.setPen(Qt::black);
    p.drawRect(QRect(50, 450, 255, 199));
    QPen grey(QColor(100, 100, 100));
    grey.setStyle(Qt::DotLine);
    p.setPen(grey);
    // The grey lines mark the neutral position: x = 177 is shift 0, 127 pixels right of the
    // frame's left edge at 50, and y = 550 is the height labelled 1.0.
    p.drawLine(177, 450, 177, 649);
    p.drawLine(50, 550, 305, 550);

    p.setPen(Qt::black);
    DrawTextAt(p, 50, 570, "[Gain]", TextAlign::Right, true);
    DrawTextAt(p, 50, 650, "0.1", TextAlign::Right, true);
    DrawTextAt(p, 50, 550, "1.0", TextAlign::Right, true);
    DrawTextAt(p, 50, 450, "6.0", TextAlign::Right, true);
    DrawTextAt(p, 178, 670, "[Shift]", TextAlign::Center);
    DrawTextAt(p, 50, 650, "-127", TextAlign::Center);
    DrawTextAt(p, 177, 650, "0", TextAlign::Center);
    DrawTextAt(p, 306, 650, "127", TextAlign::Center);
}

void CDlgColorEdit_2dim::ShowValues()
{
    m_shiftEdit->setText(QString::number(m_editor.Shift()));
    m_gainEdit->setText(QString::fromStdString(text::FormatC("%.1f", m_editor.Gain())));
}

void CDlgColorEdit_2dim::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    QPen red(QColor(255, 0, 0));
    red.setStyle(Qt::DotLine);
    p.setPen(red);
    // One pixel stands for one step of shift: -127 gives x = 50, 0 gives 177 and 127 gives 304.
    // The gain index counts upwards from y = 650, so an index of 100 lies on the grey line at 550.
    // The cross is not part of m_picture and can move without a redraw of it.
    const int x = m_editor.Shift() + 177;
    const int y = 650 - m_editor.GainIndex();
    p.drawLine(x, 450, x, 649);
    p.drawLine(50, y, 305, y);
}

void CDlgColorEdit_2dim::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_open) {
        QDialog::mousePressEvent(event);
        return;
    }
    // An accepted press refreshes only the numbers and the cross; the table is recomputed in
    // mouseMoveEvent or OnSetValue.
    if (m_editor.Press(event->position().toPoint())) {
        ShowValues();
        update();
    }
}

void CDlgColorEdit_2dim::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_open)
        return;
    if (m_editor.Move(event->position().toPoint())) {
        // The table has to be rebuilt before DrawEditor, which draws from it.
        ApplyShiftGain();
        DrawEditor();
        ShowValues();
        update();
    }
}

void CDlgColorEdit_2dim::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_editor.Release();
    QDialog::mouseReleaseEvent(event);
}

void CDlgColorEdit_2dim::OnSetValue()
{
    m_editor.SetValues(m_shiftEdit->text().toStdString(), m_gainEdit->text().toStdString());
    ApplyShiftGain();
    DrawEditor();
    // Writes the editor's values back, so the fields show what it holds rather than the text
    // typed.
    ShowValues();
    update();
}

void CDlgColorEdit_2dim::OnSaveAs()
{
    if (!m_data)
        return;
    FileDialogRequest r;
    r.save = true;
    r.defaultExtension = "csv";
    r.defaultName = "NewColorTable.csv";
    r.filter = "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||";
    const auto path = AskFileName(this, r);
    // The tests run in order: a cancelled dialog writes nothing, and the status text appears only
    // after the file was written.
    if (path && WriteColorTableCsv(*path) && m_links.statusText)
        m_links.statusText("file saved : " + *path);
}

// Returns 1 when the table was written and 0 after reporting a failure.
int CDlgColorEdit_2dim::WriteColorTableCsv(const std::string& path)
{
    if (!ColorTableFile::Write(path, m_editor.Table())) {
        msg::Report("Error[DLG 0561]: File Open Error" + path);
        return 0;
    }
    return 1;
}

void CDlgColorEdit_2dim::closeEvent(QCloseEvent* event)
{
    // With a closed callback the event is refused, and hiding the window and deleting the preview
    // are left to that callback. Without one the window does both itself through DestroyWindow.
    if (m_links.closed) {
        event->ignore();
        m_links.closed();
        return;
    }
    DestroyWindow();
    event->accept();
}

void CDlgColorEdit_2dim::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc neither close the window nor apply the values.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Accepted without calling QDialog's handler, which would reject the dialog on Escape.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
