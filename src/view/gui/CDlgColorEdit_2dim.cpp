/*
 * Lets the user set a shift and a gain by dragging in a field or typing, and passes the resulting
 * colour table to the preview. m_editor holds the values and the table; the window feeds it input
 * and shows what it then holds. DrawEditor paints the slow-changing part into m_picture, while
 * paintEvent adds the red cross lines on top. After a change the order is ApplyShiftGain,
 * DrawEditor, ShowValues, update, because the later steps read what the earlier ones computed.
 */
#include "view/gui/CDlgColorEdit_2dim.h"

#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "view/PrivateMessages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>

using coloreditor::DrawTextAt;
using coloreditor::TextAlign;

CDlgColorEdit_2dim::CDlgColorEdit_2dim(CTarqoDoc& doc, QWidget* parent, ColorEditorLinks links)
    : ColorEditorWindowBase(doc, parent, std::move(links), "Color Table Edit for 2 Dimemsion",
                            "Error[DLG 0560]: memory error", WM_COLOR_TABLE_EDIT2_CLOSED)
{
    setFont(platform::SuiteFont(12));
    // The control column starts at 410 and is 120 wide, which leaves 10 pixels on either side in
    // the 540 pixel window.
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
    QPushButton* setValue = AddButton(1055, "Set Value", QRect(x, 522, 120, 28));
    QPushButton* saveAs = AddButton(1232, "Save As...", QRect(x, 580, 120, 28));
    QPushButton* help = AddButton(57670, "Help", QRect(x, 620, 120, 28));
    QPushButton* closeButton = AddButton(2, "Close", QRect(x, 660, 120, 28));
    connect(setValue, &QPushButton::clicked, this, [this] { OnSetValue(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The program's help: the editor has no handler of its own.
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_links.help)
            m_links.help();
    });
    setFixedSize(kPictureWidth + 140, kPictureHeight);
}

CDlgColorEdit_2dim::~CDlgColorEdit_2dim() = default;

void CDlgColorEdit_2dim::OnInitDialog()
{
    // Start comes first, because the drawing and the edits below read the table, shift and gain of
    // m_editor.
    m_editor.Start(OpenPreview(kPictureWidth, kPictureHeight));
    DrawEditor();
    ShowValues();
    update();
}

void CDlgColorEdit_2dim::ApplyShiftGain()
{
    m_editor.ApplyShiftGain();
    PushTableToPreview(m_editor.Table());
}

// Paints into m_picture only; nothing reaches the screen until the caller asks for update().
void CDlgColorEdit_2dim::DrawEditor()
{
    if (m_picture.isNull())
        return;
    const ColorTable& t = m_editor.Table();
    PushTableToPreview(t);
    QPainter p(&m_picture);
    DrawPreviewPart(p, t, false);

    p.setPen(Qt::black);
    // The outline runs from x = 50 to 305 and from y = 450 to 649. The dotted lines cross at shift
    // 0 and the 1.0 gain mark.
    p.drawRect(QRect(50, 450, 255, 199));
    QPen grey(QColor(100, 100, 100));
    grey.setStyle(Qt::DotLine);
    p.setPen(grey);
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

// Shows the values m_editor holds, not the text typed, so after "Set Value" the edits display what
// was really applied.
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
    // Shift 0 lies at x = 177 and the gain index counts upwards from y = 650: shift 20 with index
    // 120 puts the lines at x = 197 and y = 530.
    const int x = m_editor.Shift() + 177;
    const int y = 650 - m_editor.GainIndex();
    p.drawLine(x, 450, x, 649);
    p.drawLine(50, y, 305, y);
}

void CDlgColorEdit_2dim::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsOpen()) {
        QDialog::mousePressEvent(event);
        return;
    }
    // m_picture is drawn at (0, 0), so window positions are picture positions and need no
    // conversion. A press refreshes the edits and the red lines; the table is remapped in
    // mouseMoveEvent.
    if (m_editor.Press(event->position().toPoint())) {
        ShowValues();
        update();
    }
}

void CDlgColorEdit_2dim::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsOpen())
        return;
    if (m_editor.Move(event->position().toPoint())) {
        ApplyShiftGain();
        DrawEditor();
        ShowValues();
        update();
    }
}

void CDlgColorEdit_2dim::mouseReleaseEvent(QMouseEvent* event)
{
    // There is no IsOpen test here, so the release reaches m_editor even when the preview is not
    // open.
    if (event->button() == Qt::LeftButton)
        m_editor.Release();
    QDialog::mouseReleaseEvent(event);
}

void CDlgColorEdit_2dim::OnSetValue()
{
    m_editor.SetValues(m_shiftEdit->text().toStdString(), m_gainEdit->text().toStdString());
    ApplyShiftGain();
    DrawEditor();
    ShowValues();
    update();
}

void CDlgColorEdit_2dim::OnSaveAs()
{
    // Without a measurement the file name is not even asked for.
    if (!GetData())
        return;
    const auto path = AskCsvName();
    // Ends quietly when no name was given; the saved message appears only after the file was
    // written.
    if (path && WriteColorTableCsv(*path))
        ShowSaved(*path);
}

// Takes the path as given and asks nothing, so it can be called without the file dialog. The table
// written is the one with the present shift and gain applied.
int CDlgColorEdit_2dim::WriteColorTableCsv(const std::string& path)
{
    return WriteTableFile(path, m_editor.Table(), "Error[DLG 0561]: File Open Error") ? 1 : 0;
}
