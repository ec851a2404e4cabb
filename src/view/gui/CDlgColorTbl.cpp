/*
 * Turns mouse, scroll bar and channel button input into changes of a 256-entry colour table and
 * shows the result. The handlers pass each action to m_editor, which holds the table being edited.
 * DrawEditor then copies that table to the preview image and repaints m_picture, and paintEvent
 * puts m_picture on the screen. Refresh runs the other way: it loads the table back from the
 * preview's palette and rebuilds the control points. An edit must therefore be pushed to the
 * preview before Refresh runs, or the older palette replaces it.
 */
#include "view/gui/CDlgColorTbl.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "view/PrivateMessages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <filesystem>

using coloreditor::DrawTextAt;
using coloreditor::TextAlign;

namespace {

// The parent owns the label, so a caller may drop the returned pointer.
QLabel* AddLabel(QWidget* parent, const char* text, QRect geometry)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(geometry);
    l->setWordWrap(true);
    return l;
}

// The path without the extension of its file name.
std::string WithoutExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder name: in "run.1/data" the dot is at 3
    // and the slash at 5, so the path comes back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

}  // namespace

// Builds the controls only; the editor gets its preview later, in OnInitDialog. The numeric object
// names are control ids by which a child can be looked up.
CDlgColorTbl::CDlgColorTbl(CTarqoDoc& doc, QWidget* parent, ColorEditorLinks links)
    : ColorEditorWindowBase(doc, parent, std::move(links), "Color Table Edit",
                            "Error[DLG 0562]: memory error", WM_COLOR_TABLE_EDIT_CLOSED)
{
    // The controls stand in a column to the right of the picture, starting at x = 410.
    const int x = kPictureWidth + 10;
    AddLabel(this, "Color Edit", QRect(x, 10, 170, 18));
    AddLabel(this, "* The level movement. ", QRect(x, 36, 170, 18));
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName("1217");
    m_scroll->setGeometry(x, 58, 170, 18);
    m_scroll->setRange(ColorTableEditor::kScrollMin, ColorTableEditor::kScrollMax);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(10);
    m_scroll->setValue(0);
    AddLabel(this, "* The elastic movement.", QRect(x, 90, 170, 18));
    AddLabel(this, "Mouse drag on the bar.", QRect(x + 10, 110, 160, 18));
    AddLabel(this, "* The detailed setting.", QRect(x, 140, 170, 18));
    AddLabel(this, "Select RGB Bottom.\nMouse drag      mark to edit color.",
             QRect(x + 10, 160, 160, 40));
    m_red = new QRadioButton("Red", this);
    m_red->setObjectName("1121");
    m_red->setGeometry(x + 10, 206, 70, 20);
    m_green = new QRadioButton("Green", this);
    m_green->setObjectName("1122");
    m_green->setGeometry(x + 10, 228, 70, 20);
    m_blue = new QRadioButton("Blue", this);
    m_blue->setObjectName("1129");
    m_blue->setGeometry(x + 10, 250, 70, 20);

    QPushButton* apply = AddButton(1242, "Apply\n for Canvas", QRect(x, 400, 150, 44));
    QPushButton* csv = AddButton(1232, "Color Save\n CSV File", QRect(x, 452, 150, 44));
    QPushButton* bmp = AddButton(1243, "Image Save\n BMP File", QRect(x, 504, 150, 44));
    QPushButton* closeButton = AddButton(4, "Close", QRect(x, 600, 150, 30));

    connect(apply, &QPushButton::clicked, this, [this] { OnApplyForCanvas(); });
    connect(csv, &QPushButton::clicked, this, [this] { OnColorSaveCsv(); });
    connect(bmp, &QPushButton::clicked, this, [this] { OnImageSaveBmp(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The clicked signal comes from the user and not from setChecked, so marking a button in code
    // does not run OnChannel.
    connect(m_red, &QRadioButton::clicked, this, [this] { OnChannel(ColorTableEditor::kRed); });
    connect(m_green, &QRadioButton::clicked, this, [this] { OnChannel(ColorTableEditor::kGreen); });
    connect(m_blue, &QRadioButton::clicked, this, [this] { OnChannel(ColorTableEditor::kBlue); });
    // actionTriggered arrives after Qt has moved the slider position but before it changes the
    // value, which lets OnScrollAction still correct the position.
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(a); });

    setFixedSize(kPictureWidth + 190, kPictureHeight + 10);
}

CDlgColorTbl::~CDlgColorTbl() = default;

// The preview has to be opened first, because Refresh takes the table from it. Checking the red
// button here only marks it and leaves the editor's channel as Start set it.
void CDlgColorTbl::OnInitDialog()
{
    m_editor.Start(OpenPreview(kPictureWidth, kPictureHeight));
    m_red->setChecked(true);
    m_scroll->setValue(0);
    Refresh();
}

void CDlgColorTbl::Refresh()
{
    if (!IsOpen())
        return;
    // Without a preview the editor keeps the table it has, and the points are rebuilt from that.
    if (const CRmImg* preview = PreviewImage())
        m_editor.SetTable(preview->GetPalette());
    m_editor.BuildAllControlPoints();
    DrawEditor();
    update();
}

// Repaints m_picture off screen. It does not schedule a repaint of the window, so callers follow
// it with update().
void CDlgColorTbl::DrawEditor()
{
    if (m_picture.isNull())
        return;
    const ColorTable& t = m_editor.Table();
    // The table goes to the preview first, so the preview already carries the edited colours when
    // its part of the picture is drawn.
    PushTableToPreview(t);
    QPainter p(&m_picture);
    DrawPreviewPart(p, t, true);
    p.setPen(Qt::black);
    DrawTextAt(p, 10, 450, "[RGB Table Edit]");

    // Curves: the two other channels thin, the edited one 2 pixels wide.
    const int edited = m_editor.GetChannel();
    // Maps index to x = 50 + i and level to y = 600 - level / 2, so level 200 at index 100 lands
    // on (150, 500). Channels count 0 blue, 1 green, 2 red, in the order of the bytes in a table
    // entry.
    auto curve = [&](int ch, int width) {
        static const QColor kColors[3] = {Qt::blue, Qt::green, Qt::red};
        QPen pen(kColors[ch]);
        pen.setWidth(width);
        p.setPen(pen);
        QPolygon line;
        for (int i = 0; i < 256; ++i) line << QPoint(50 + i, 600 - t.Entry(i)[ch] / 2);
        p.drawPolyline(line);
    };
    for (int ch = 2; ch >= 0; --ch)
        if (ch != edited)
            curve(ch, 1);
    // The edited curve comes last so that it lies on top where curves cross.
    curve(edited, 2);

    QPen dotted(Qt::black);
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    // The frame matches the curve mapping: its left edge at 50 is index 0 and its right edge at
    // 305 is index 255.
    p.drawRect(QRect(50, 472, 255, 127));
    p.drawLine(50, 536, 305, 536);

    p.setPen(Qt::black);
    p.setFont(platform::SuiteFont(16));
    DrawTextAt(p, 50, 472, "255 ", TextAlign::Right);
    DrawTextAt(p, 40, 516, "value ", TextAlign::Right);
    DrawTextAt(p, 50, 536, "127 ", TextAlign::Right);
    DrawTextAt(p, 50, 600, "0 ", TextAlign::Right);
    DrawTextAt(p, 305, 600, "255", TextAlign::Center);
    DrawTextAt(p, 178, 610, "index", TextAlign::Center);

    QPen square(Qt::black);
    square.setWidth(1);
    p.setPen(square);
    // Control points are kept in picture coordinates, so they are drawn without conversion.
    for (QPoint q : m_editor.Points(edited)) p.drawRect(QRect(q.x() - 3, q.y() - 3, 5, 5));

    if (m_editor.PointDragOn()) {
        const auto& pts = m_editor.Points(edited);
        const int h = m_editor.HeldPoint();
        // The held index is checked against the list before it is used to read a point.
        if (h >= 0 && h < int(pts.size())) {
            p.setFont(platform::SuiteFont(13));
            // Undoes the curve mapping for the readout: point 3 at (150, 500) reads "3(100,200)".
            // As one pixel is two levels, the level shown is always even.
            DrawTextAt(
                p, 10, 620,
                QString::fromStdString(text::FormatC("%d(%d,%d)", h, pts[std::size_t(h)].x() - 50,
                                                     (600 - pts[std::size_t(h)].y()) * 2)));
        }
    }
}

void CDlgColorTbl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    // The stretch readout is painted on the window and not into m_picture, so it vanishes with the
    // first repaint after the drag ends.
    if (m_editor.BarDragOn()) {
        p.setPen(Qt::black);
        p.setFont(platform::SuiteFont(13));
        DrawTextAt(p, 30, 420,
                   QString::fromStdString(text::FormatC("(%d,%d)", m_editor.StretchStart(),
                                                        m_editor.StretchCurrent())));
    }
}

void CDlgColorTbl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsOpen()) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The picture is drawn at (0, 0), so window coordinates serve as picture coordinates for the
    // editor.
    m_editor.Press(event->position().toPoint());
}

void CDlgColorTbl::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsOpen())
        return;
    // Redraws only when the editor reports that the move had an effect, which spares the full
    // drawing on other moves.
    if (m_editor.Move(event->position().toPoint())) {
        DrawEditor();
        update();
    }
}

void CDlgColorTbl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsOpen()) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    m_editor.Release();
    // The push must come before Refresh, which reads the palette back from the preview and would
    // otherwise bring back the table from before the last change.
    PushTableToPreview(m_editor.Table());
    Refresh();
}

void CDlgColorTbl::OnChannel(int channel)
{
    m_editor.SetChannel(channel);
    Refresh();
}

// Translates Qt's slider actions into the editor's own, lets the editor shift the curves and shows
// the outcome.
void CDlgColorTbl::OnScrollAction(int action)
{
    using A = ColorTableEditor::ScrollAction;
    A a = A::Other;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            a = A::LineLeft;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            a = A::LineRight;
            break;
        case QAbstractSlider::SliderPageStepSub:
            a = A::PageLeft;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            a = A::PageRight;
            break;
        case QAbstractSlider::SliderMove:
            a = A::ThumbTrack;
            break;
        // Covers the remaining actions, such as the jumps to either end of the range.
        default:
            a = A::Other;
            break;
    }
    const int pos = m_editor.Scroll(a, m_scroll->sliderPosition());
    // The editor decides where the slider ends up. Qt takes the value from this position once the
    // handler returns.
    m_scroll->setSliderPosition(pos);
    PushTableToPreview(m_editor.Table());
    // DrawEditor is used here instead of Refresh, so the table is not read back and the control
    // points are not rebuilt from it.
    DrawEditor();
    update();
}

void CDlgColorTbl::OnApplyForCanvas()
{
    // The link is optional; without it the button does nothing.
    if (m_links.apply)
        m_links.apply(m_editor.Table());
}

void CDlgColorTbl::OnColorSaveCsv()
{
    if (!GetData())
        return;
    const auto path = AskCsvName();
    // An empty result means no file name was chosen, and nothing is written.
    if (path)
        WriteColorTableCsv(*path);
}

bool CDlgColorTbl::WriteColorTableCsv(const std::string& path)
{
    if (!WriteTableFile(path, m_editor.Table(), "Error[DLG 0563]: File Open Error"))
        return false;
    ShowSaved(path);
    return true;
}

// For the path "d/run.dat" and frame 12 the result is "d/run-12frm.bmp". Without a measurement the
// name is empty.
std::string CDlgColorTbl::DefaultBmpName() const
{
    if (!GetData())
        return {};
    return text::FormatC("%s-%dfrm.bmp", WithoutExtension(GetData()->GetPath()).c_str(),
                         int(ColorTableEditor::BmpFrameOf(GetData()->m_info)));
}

void CDlgColorTbl::OnImageSaveBmp()
{
    if (!GetData())
        return;
    FileDialogRequest r;
    r.save = true;
    r.defaultExtension = "bmp";
    r.defaultName = DefaultBmpName();
    // Pairs of label and pattern separated by bars, with two bars closing the list.
    r.filter = "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
    const auto path = AskFileName(this, r);
    if (path)
        WriteImageBmp(*path);
}

bool CDlgColorTbl::WriteImageBmp(const std::string& path)
{
    if (!GetData())
        return false;
    const CRmImg* preview = PreviewImage();
    const DibBuffer empty;
    // Interpolation selects the zoomed bitmap, otherwise the unzoomed one is saved. Without a
    // preview an empty buffer stands in, and the result of WriteBmp decides what is reported.
    const DibBuffer& bitmap = !preview                          ? empty
                              : GetData()->m_info.interpolation ? preview->GetZoomedBitmap()
                                                                : preview->GetBitmap();
    if (!bitmap.WriteBmp(path)) {
        msg::Report("Error[DLG 0564]: File Open Error" + path);
        return false;
    }
    ShowSaved(path);
    return true;
}
