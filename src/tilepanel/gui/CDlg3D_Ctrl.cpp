/*
 * Shows two sliders whose positions stand for steps of 15 degrees and keeps the angles they
 * select. A slider change runs its scroll handler, which stores the angle, rewrites the label and
 * schedules a repaint; the picture then draws through a callback that reads the stored angle. The
 * angles given to the constructor stay until a slider moves. The owner is called only from OnSet.
 */
#include "tilepanel/gui/CDlg3D_Ctrl.h"

#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/TopDownSlider.h"
#include "tilepanel/gui/CTovrelleView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.141592;

// Leaves the drawing to a callback, which runs inside paintEvent, where Qt lets a widget be
// painted.
class Picture : public QWidget {
public:
    Picture(std::function<void(QPainter&, const QRect&)> draw, QSize size, const char* name,
            QWidget* parent)
        : QWidget(parent), m_draw(std::move(draw))
    {
        setObjectName(name);
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_draw(p, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> m_draw;
};

int T(double v) { return TruncD(v); }

// The rotation arrow reaches 24 pixels from the centre: 60 x 60 holds it. The
// elevation arrow starts from (cx - 10, cy - 15) and reaches 35 pixels along
// its angle, so at 90 degrees its tip lies 50 pixels above the centre; the
// picture is tall enough for that tip with a margin of 4 (the centre of a
// 110-pixel height is 54), and 60 wide holds the arrow at 0 degrees
// (cx + 25) and the quadrilateral (cx - 25).
constexpr QSize kRotationPicture(60, 60);
constexpr QSize kElevationPicture(60, 110);

// The width of 3 is a minimum: 15 becomes " 15", while -180 takes four characters.
QString Label3(float v) { return QString::fromStdString(text::FormatC("%3d", T(v))); }

void Frame(QPainter& p, const QRect& r)
{
    p.setPen(QColor(100, 100, 100));
    p.setBrush(Qt::white);
    // The outline reaches one pixel past the given width and height; the -1 keeps its right and
    // bottom lines inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

CDlg3D_Ctrl::CDlg3D_Ctrl(CTovrelleView* owner, const QString& title, float rotation,
                         float elevation, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_owner(owner), m_rotation(rotation), m_elevation(elevation)
{
    setWindowTitle(QString("3D cntrl(%1)").arg(title));
    auto* set = new QPushButton("Set", this);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, &CDlg3D_Ctrl::OnSet);

    m_rotationBar = new QSlider(Qt::Horizontal, this);
    m_rotationBar->setRange(-12, 12);
    m_rotationBar->setTickInterval(4);
    m_rotationBar->setTickPosition(QSlider::TicksBelow);
    // Integer division drops the remainder: 50 / 15 = 3, so the bar stands at 45 while label and
    // picture show 50.
    m_rotationBar->setValue(T(rotation) / 15);
    m_rotationLabel = new QLabel(Label3(rotation), this);
    m_rotationPicture = new Picture(
        [this](QPainter& p, const QRect& r) { DrawRotationIndicator(p, r, m_rotation); },
        kRotationPicture, "rotationPicture", this);

    m_elevationBar = new QSlider(Qt::Vertical, this);
    m_elevationBar->setRange(0, 5);
    m_elevationBar->setTickInterval(1);
    m_elevationBar->setTickPosition(QSlider::TicksRight);
    // Position 0 (90 degrees) at the top; Up and Page Up move the handle up
    // (a lower position), a page is one tick, a fifth of the range.
    m_elevationBar->setPageStep(1);
    dialogs::MakeTopDownSlider(*m_elevationBar);
    // Counts down from 90: 15 gives 75 / 15 = 5, and 40 gives 50 / 15 = 3, the place of 45. The
    // slider holds other results to its range.
    m_elevationBar->setValue(T(90.0 - elevation) / 15);
    m_elevationLabel = new QLabel(Label3(elevation), this);
    m_elevationPicture = new Picture(
        [this](QPainter& p, const QRect& r) { DrawElevationIndicator(p, r, m_elevation); },
        kElevationPicture, "elevationPicture", this);

    // Connected after both setValue calls, so that the starting positions do not replace the given
    // angles with multiples of 15.
    connect(m_rotationBar, &QSlider::valueChanged, this, &CDlg3D_Ctrl::OnHScroll);
    connect(m_elevationBar, &QSlider::valueChanged, this, &CDlg3D_Ctrl::OnVScroll);

    auto* rotate = new QGroupBox("Rotate", this);
    auto* rl = new QGridLayout(rotate);
    rl->addWidget(m_rotationBar, 0, 0, 1, 2);
    rl->addWidget(m_rotationLabel, 1, 0);
    rl->addWidget(m_rotationPicture, 1, 1);
    auto* view = new QGroupBox("View", this);
    auto* vl = new QHBoxLayout(view);
    vl->addWidget(m_elevationBar);
    vl->addWidget(m_elevationLabel);
    vl->addWidget(m_elevationPicture);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotate);
    layout->addWidget(view);
    layout->addWidget(set);
}

QString CDlg3D_Ctrl::RotationLabel() const { return m_rotationLabel->text(); }
QString CDlg3D_Ctrl::ElevationLabel() const { return m_elevationLabel->text(); }

void CDlg3D_Ctrl::OnHScroll(int pos)
{
    m_rotation = RotationForPosition(pos);
    m_rotationLabel->setText(Label3(m_rotation));
    update();
    m_rotationPicture->update();
}

void CDlg3D_Ctrl::OnVScroll(int pos)
{
    m_elevation = ElevationForPosition(pos);
    m_elevationLabel->setText(Label3(m_elevation));
    m_elevationPicture->update();
}

void CDlg3D_Ctrl::OnSet()
{
    // Passes no angles; Rotation() and Elevation() hold them for the owner. Without an owner Set
    // does nothing.
    if (m_owner)
        m_owner->Apply3DAngles();
}

// The head strokes meet at the inner end, so the arrow points at the square. It lies below the
// square at 0 and to the left of it at 90, moving clockwise as the rotation grows.
void CDlg3D_Ctrl::DrawRotationIndicator(QPainter& p, const QRect& r, float rotation)
{
    Frame(p, r);
    const int cx = r.center().x(), cy = r.center().y();
    p.setPen(Qt::black);
    p.setBrush(Qt::gray);
    p.drawRect(cx - 10, cy - 10, 20, 20);
    p.setPen(QPen(Qt::red));
    const double a = (rotation - 90.0) * kPi / 180.0;
    const double b = (rotation - 90.0 + 10.0) * kPi / 180.0;
    const double c = (rotation - 90.0 - 10.0) * kPi / 180.0;
    const QPoint inner(cx - T(15 * std::cos(a)), cy - T(15 * std::sin(a)));
    p.drawLine(inner, QPoint(cx - T(24 * std::cos(a)), cy - T(24 * std::sin(a))));
    p.drawLine(QPoint(cx - T(18 * std::cos(b)), cy - T(18 * std::sin(b))), inner);
    p.drawLine(inner, QPoint(cx - T(18 * std::cos(c)), cy - T(18 * std::sin(c))));
}

void CDlg3D_Ctrl::DrawElevationIndicator(QPainter& p, const QRect& r, float elevation)
{
    Frame(p, r);
    const int cx = r.center().x(), cy = r.center().y();
    p.setPen(Qt::black);
    p.setBrush(Qt::gray);
    // A square seen at a slant: both long edges are 25 pixels, the upper one shifted 5 to the
    // right. Its middle, (cx - 10, cy - 15), is the point the arrow turns about.
    const QPoint quad[4] = {{cx - 20, cy - 20}, {cx - 25, cy - 10}, {cx, cy - 10}, {cx + 5, cy - 20}};
    p.drawPolygon(quad, 4);
    p.setPen(QPen(Qt::red));
    const int ox = cx - 10, oy = cy - 15;
    // Angles run from the right towards the top, and y is subtracted because it grows downwards on
    // the screen: at(25, 0) is 25 pixels right of the origin, at(25, 90) about 25 above it.
    auto at = [&](double radius, double deg) {
        const double a = deg * kPi / 180.0;
        return QPoint(ox + T(radius * std::cos(a)), oy - T(radius * std::sin(a)));
    };
    const QPoint inner = at(25, elevation);
    p.drawLine(inner, at(35, elevation));
    p.drawLine(at(30, elevation + 7), inner);
    p.drawLine(inner, at(30, elevation - 7));
}
