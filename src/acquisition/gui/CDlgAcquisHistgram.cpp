/*
 * Shows the live histogram in a 400 by 300 picture on which the user sets a gain and a display
 * offset. The numbers and marker positions live in the public model; this window turns mouse, key
 * and edit input into model calls and draws the outcome. Redraw renders axis, bars and grey ramp
 * into m_picture, while Paint lays the two markers over that picture at each repaint, so moving a
 * marker needs no new picture. Nothing reaches the owner window until OnApply posts the model's
 * values.
 */
#include "acquisition/gui/CDlgAcquisHistgram.h"

#include "canvas/NewImage.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

CModelessWindow::Options HistogramOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_ACQ_HISTOGRAM_CLOSED;
    o.closedW = 2;
    o.keyFilter = false;  // Enter applies, Escape closes
    o.needsData = false;
    return o;
}

}  // namespace

CDlgAcquisHistgram::CDlgAcquisHistgram(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, HistogramOptions())
{
    setWindowTitle("Monitor Brightness/Gain");
    auto* grid = new QGridLayout(this);
    m_box = new QWidget(this);
    m_box->setFixedSize(400, 300);
    // The box is a plain QWidget, so its painting and mouse input are done by this window's
    // eventFilter.
    m_box->installEventFilter(this);
    // Without tracking, Qt sends move events only while a mouse button is held, so Move is reached
    // only during a drag.
    m_box->setMouseTracking(false);
    grid->addWidget(m_box, 0, 0, 1, 4);
    m_cameraText = new QLabel("Camera1", this);
    grid->addWidget(m_cameraText, 1, 0);
    grid->addWidget(new QLabel("Gain", this), 2, 0);
    m_gainEdit = new QLineEdit(this);
    grid->addWidget(m_gainEdit, 2, 1);
    grid->addWidget(new QLabel("Offset", this), 3, 0);
    m_offsetEdit = new QLineEdit(this);
    grid->addWidget(m_offsetEdit, 3, 1);
    auto* set = new QPushButton("Set Value", this);
    auto* apply = new QPushButton("Apply to Monitor", this);
    auto* close = new QPushButton("Close", this);
    for (QPushButton* b : {set, apply, close}) b->setAutoDefault(false);
    grid->addWidget(set, 2, 2);
    grid->addWidget(apply, 3, 2);
    grid->addWidget(close, 3, 3);
    connect(set, &QPushButton::clicked, this, [this] { OnSetValue(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // A push button takes Left and Right to move the focus to its
    // neighbour: the window's keys are taken before any control but the
    // edits sees them.
    for (QPushButton* b : {set, apply, close}) b->installEventFilter(this);
}

CDlgAcquisHistgram::~CDlgAcquisHistgram() = default;

void CDlgAcquisHistgram::OnInitDialog()
{
    m_picture = imagefile::NewImage(400, 300, QImage::Format_RGB32);
    Redraw();
}

void CDlgAcquisHistgram::OnClose()
{
    m_picture = QImage();
}

void CDlgAcquisHistgram::Redraw()
{
    // OnClose drops the picture, so a Redraw that comes without a fresh OnInitDialog has to make a
    // new one.
    if (m_picture.isNull())
        m_picture = imagefile::NewImage(400, 300, QImage::Format_RGB32);
    const AcqHistogramModel::Ramp ramp = model.Redraw();
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setPen(Qt::black);
    const int left = AcqHistogramModel::kPlotLeft, bottom = AcqHistogramModel::kPlotBottom;
    p.drawLine(left, bottom, left + 256, bottom);
    p.drawLine(left, bottom - 5, left, bottom + 5);
    p.drawLine(left + 256, bottom - 5, left + 256, bottom + 5);
    std::int32_t most = 0;
    for (std::int32_t v : model.histogram) most = std::max(most, v);
    // An empty histogram has no highest bin to scale by; the test also prevents a division by
    // zero.
    if (most > 0) {
        for (int i = 0; i < 256; ++i) {
            // Bars are scaled so that the highest bin is 250 pixels tall: with a top count of
            // 1000, a bin of 200 gives 50 pixels, and a bin of 3 gives 0 and is not drawn. The
            // product is taken in 64 bits because a count above about 8.5 million times 250
            // overflows 32.
            const int h = int(std::int64_t(model.histogram[std::size_t(i)]) * 250 / most);
            if (h > 0)
                p.drawLine(left + i, bottom, left + i, bottom - h);
        }
    }
    const int x = left - ramp.x0;
    // A ramp of three pixels or less gets only the outline below. A wider one is built as a strip
    // 10 rows high and stretched to 20; with width 100 its greys run from 0 to 252 (99 * 255 /
    // 100).
    if (ramp.width > 3) {
        QImage steps = imagefile::NewImage(ramp.width, 10, QImage::Format_RGB32);
        for (int k = 0; k < ramp.width; ++k) {
            const int grey = k * 255 / ramp.width;
            for (int row = 0; row < 10; ++row) steps.setPixel(k, row, qRgb(grey, grey, grey));
        }
        p.drawImage(QRect(x, 265, ramp.width, 20), steps);
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(x, 265, ramp.width, 20);
    // This rewrites both edits from the model, so text typed but not yet taken by Set Value is
    // replaced.
    ShowValues();
    m_box->update();
}

void CDlgAcquisHistgram::ShowValues()
{
    m_offsetEdit->setText(QString::number(model.displayOffset));
    m_gainEdit->setText(QString::fromStdString(model.GainText()));
    m_cameraText->setText(model.camera ? "Camera2" : "Camera1");
}

void CDlgAcquisHistgram::Paint()
{
    // A painter on a widget is allowed only during that widget's paint event, so call this only
    // from the Paint case of eventFilter.
    QPainter p(m_box);
    p.drawImage(0, 0, m_picture);
    const int top = 50, bottom = AcqHistogramModel::kPlotBottom;
    // Each bar is two pixels wide and ends at marker + 50: a marker at 100 covers columns 149 and
    // 150, and the tip of the triangle below is at 150.
    p.fillRect(model.offsetMarker + 49, top, 2, bottom - top, Qt::red);
    p.fillRect(model.gainMarker + 49, top, 2, bottom - top, Qt::green);
    // A small down-pointing triangle above the bar the arrow keys move.
    const int cx = (model.selectedBar ? model.gainMarker : model.offsetMarker) + 50;
    p.setPen(Qt::blue);
    p.setBrush(Qt::blue);
    const QPoint tri[3] = {{cx - 4, top - 8}, {cx + 4, top - 8}, {cx, top}};
    p.drawPolygon(tri, 3);
}

void CDlgAcquisHistgram::OnApply()
{
    // What is posted comes from the model, not from the edits; typed numbers count only after
    // OnSetValue has stored them.
    Doc().Hub().Post(Owner(), {WM_ACQ_HISTOGRAM_APPLY, model.gain, model.displayOffset, {}});
}

void CDlgAcquisHistgram::OnSetValue()
{
    if (model.SetValues(m_gainEdit->text().toStdString(), m_offsetEdit->text().toStdString()))
        Redraw();
}

bool CDlgAcquisHistgram::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box) {
        if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        return CModelessWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Paint:
        Paint();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        const QPoint at = m->position().toPoint();
        if (event->type() == QEvent::MouseButtonPress) {
            if (m->button() == Qt::LeftButton)
                model.Press(at.x(), at.y());
        } else if (event->type() == QEvent::MouseMove) {
            // A drag changes only the markers, which Paint draws, so a repaint is enough; the
            // release below calls Redraw because ramp and values then follow.
            if (model.Move(at.x(), at.y()))
                m_box->update();
        } else if (model.Release(at.x(), at.y())) {
            Redraw();
        }
        return true;
    }
    default:
        return CModelessWindow::eventFilter(watched, event);
    }
}

bool CDlgAcquisHistgram::HandleKey(QKeyEvent* event)
{
    const QWidget* focus = focusWidget();
    if (focus == m_gainEdit || focus == m_offsetEdit)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The order matters: the marker positions become gain and offset first, then the picture
        // and edits show them, and only then does OnApply post them.
        model.ValuesFromMarkers();
        Redraw();
        OnApply();
        break;
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Up: model.MoveByKey(AcqHistogramModel::Key::Up); break;
    case Qt::Key_Down: model.MoveByKey(AcqHistogramModel::Key::Down); break;
    case Qt::Key_Left: model.MoveByKey(AcqHistogramModel::Key::Left); break;
    case Qt::Key_Right: model.MoveByKey(AcqHistogramModel::Key::Right); break;
    default: return false;
    }
    m_box->update();
    return true;
}

void CDlgAcquisHistgram::keyPressEvent(QKeyEvent* event)
{
    // Keys that an edit leaves unhandled also climb to here; HandleKey refuses them by the focus
    // test, and they go on to the base class.
    if (!HandleKey(event))
        CModelessWindow::keyPressEvent(event);
}
