/*
 * Lets the user adjust gain, shift, rotation and zoom for a dual calculation and choose
 * subtraction, division or none. The edits are the centre: scroll bars and arrow buttons write
 * into them, and a change there is read into params and handed to onChanged. That call is queued,
 * so it runs after the current event. The flag m_filling marks text and bar positions set by code,
 * so that edits and bars do not keep answering each other.
 */
#include "acquisition/gui/CDlgDualProc.h"

#include "acquisition/AcqWindowModel.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"
#include "view/gui/ScrollBarActions.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

CModelessWindow::Options DualOptions()
{
    CModelessWindow::Options o;
    o.needsData = false;
    return o;
}

const char* const kAdjustFilter = "setup Files(*.set)|*.set|All Files(*.*)|*.*||";

QString Fixed(double v, int digits) { return QString::fromStdString(text::FormatC("%.*f", digits, v)); }

}  // namespace

CDlgDualProc::CDlgDualProc(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, DualOptions())
{
    setWindowTitle("Dual Calculation proc");
    // A cancelled dialog gives an empty path, which OnSaveAdjust and OnLoadAdjust take as "do
    // nothing". Both functions are members that can be replaced to supply a path without a dialog.
    askSavePath = [] { return filedialog::AskSaveFileName("set", {}, kAdjustFilter).value_or(std::string()); };
    // The load names no default extension: a name opens as typed.
    askLoadPath = [] { return filedialog::AskOpenFileName("", kAdjustFilter).value_or(std::string()); };

    auto* box = new QGroupBox("Adjust Control", this);
    auto* grid = new QGridLayout(box);
    auto edit = [&](const char* label, int row, int col) {
        grid->addWidget(new QLabel(label, box), row, col);
        auto* e = new QLineEdit(box);
        grid->addWidget(e, row, col + 1);
        return e;
    };
    auto arrows = [&](QLineEdit* e, int row, int col, const char* name, void (CDlgDualProc::*step)(bool)) {
        auto* up = new QToolButton(box);
        up->setArrowType(Qt::UpArrow);
        up->setObjectName(QString(name) + "Up");
        auto* down = new QToolButton(box);
        down->setArrowType(Qt::DownArrow);
        down->setObjectName(QString(name) + "Down");
        grid->addWidget(up, row, col);
        grid->addWidget(down, row, col + 1);
        // The member pointer is captured by value because the connection outlives this lambda; the
        // up button passes true and the down button false.
        connect(up, &QToolButton::clicked, this, [this, step] { (this->*step)(true); });
        connect(down, &QToolButton::clicked, this, [this, step] { (this->*step)(false); });
        (void)e;
    };
    gainEdit = edit("Gain", 0, 0);
    rotationEdit = edit("rotation", 1, 0);
    arrows(rotationEdit, 1, 2, "rotation", &CDlgDualProc::StepRotation);
    zoomXEdit = edit("zoom X", 2, 0);
    arrows(zoomXEdit, 2, 2, "zoomX", &CDlgDualProc::StepZoomX);
    zoomYEdit = edit("zoom Y", 3, 0);
    arrows(zoomYEdit, 3, 2, "zoomY", &CDlgDualProc::StepZoomY);
    picture = new QFrame(box);
    picture->setMinimumSize(120, 80);
    picture->installEventFilter(this);
    grid->addWidget(picture, 4, 0, 1, 3);
    vBar = new QScrollBar(Qt::Vertical, box);
    grid->addWidget(vBar, 4, 3);
    yEdit = new QLineEdit(box);
    grid->addWidget(yEdit, 4, 4);
    hBar = new QScrollBar(Qt::Horizontal, box);
    grid->addWidget(hBar, 5, 0, 1, 3);
    xEdit = new QLineEdit(box);
    grid->addWidget(xEdit, 6, 0, 1, 3);
    subRadio = new QRadioButton("Sub", box);
    divRadio = new QRadioButton("Division", box);
    noneRadio = new QRadioButton("NONE", box);
    grid->addWidget(subRadio, 7, 0);
    grid->addWidget(divRadio, 7, 1);
    grid->addWidget(noneRadio, 7, 2);
    fittingBox = new QCheckBox("Second data with fitting", box);
    grid->addWidget(fittingBox, 8, 0, 1, 3);
    auto* save = new QPushButton("Save Adjust Control", box);
    auto* load = new QPushButton("Load Adjust Control", box);
    grid->addWidget(save, 9, 0, 1, 2);
    grid->addWidget(load, 9, 2, 1, 2);
    auto* top = new QVBoxLayout(this);
    top->addWidget(box);

    for (QLineEdit* e : {gainEdit, rotationEdit, zoomXEdit, zoomYEdit, xEdit, yEdit})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditChanged(e); });
    // Changing the choice fires toggled for the button going off as well as the one going on, so
    // only the latter sets mode. These buttons and the fitting box set their fields without
    // calling ReportChange.
    connect(subRadio, &QRadioButton::toggled, this, [this](bool on) { if (on) mode = 1; });
    connect(divRadio, &QRadioButton::toggled, this, [this](bool on) { if (on) mode = 2; });
    connect(noneRadio, &QRadioButton::toggled, this, [this](bool on) { if (on) mode = 0; });
    connect(fittingBox, &QCheckBox::toggled, this, [this](bool on) { fitting = on ? 1 : 0; });
    // A bar moves by the window's own rules, not the scroll bar's: each
    // action's position replaces the one the bar computed, and the edit then
    // shows it as a whole number, also when the bar stood still.
    connect(hBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // During actionTriggered value() is still the position before the action, while
        // sliderPosition() is the one the bar proposes; the rule gets both. Qt then moves the bar
        // to the slider position set here.
        const int p = ScrollDualShiftBar(hBar->value(), view::control::CodeOfAction(action),
                                         hBar->sliderPosition(), hBar->maximum());
        hBar->setSliderPosition(p);
        BarMoved(xEdit, p);
    });
    connect(vBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const int p = ScrollDualShiftBar(vBar->value(), view::control::CodeOfAction(action),
                                         vBar->sliderPosition(), vBar->maximum());
        vBar->setSliderPosition(p);
        // The vertical bar runs opposite to the shift: a bar position of -12 means a Y shift of
        // 12.
        BarMoved(yEdit, -p);
    });
    // Every bar action ends at the new position: the edit shows it.
    connect(hBar, &QScrollBar::valueChanged, this, [this](int v) {
        // Without this test a bar moved by code would overwrite the typed text: typing 12.5 sets
        // the bar to 12, which would turn the edit into "12".
        if (m_filling)
            return;
        xEdit->setText(QString::number(v));
    });
    connect(vBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_filling)
            return;
        yEdit->setText(QString::number(-v));
    });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveAdjust(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadAdjust(); });
}

void CDlgDualProc::OnInitDialog()
{
    m_filling = true;
    (mode == 1 ? subRadio : mode == 2 ? divRadio : noneRadio)->setChecked(true);
    fittingBox->setChecked(fitting != 0);
    m_filling = false;
    // ShowValues sets and clears m_filling itself, so it comes after the block above.
    ShowValues();
}

void CDlgDualProc::ShowValues()
{
    m_filling = true;
    // A zoom of 0 is replaced by 1 in params itself, before it is shown.
    if (params.zoomX == 0)
        params.zoomX = 1;
    if (params.zoomY == 0)
        params.zoomY = 1;
    gainEdit->setText(Fixed(params.gain, 2));
    xEdit->setText(Fixed(params.xShift, 2));
    yEdit->setText(Fixed(params.yShift, 2));
    rotationEdit->setText(Fixed(params.rotation, 2));
    zoomXEdit->setText(Fixed(params.zoomX, 2));
    zoomYEdit->setText(Fixed(params.zoomY, 2));
    // The bars reach half the image to either side: a width of 640 gives -320 to 320. A shift of
    // 400 leaves the bar at 320, but the edit still shows 400.00 because m_filling is set.
    const int h = imageWidth / 2, v = imageHeight / 2;
    hBar->setRange(-h, h);
    hBar->setPageStep(10);
    hBar->setValue(int(params.xShift));
    vBar->setRange(-v, v);
    vBar->setPageStep(10);
    vBar->setValue(int(-params.yShift));
    m_filling = false;
}

void CDlgDualProc::SetGainRatio(int gain1, int gain2)
{
    // The gain is the second value over the first, so 200 and 300 give 1.5; a first value of 0
    // gives 1.0 instead of a division by zero.
    const double ratio = gain1 != 0 ? double(gain2) / gain1 : 1.0;
    params.gain = ratio;
    // m_filling is not set here, so a changed text goes through EditChanged and is reported like
    // typing; params.gain then holds the three decimals shown.
    if (gainEdit)
        gainEdit->setText(Fixed(ratio, 3));
}

// Copies the six edits into params and returns 1, or returns 0 at the first empty one, as while a
// number is being retyped. Values ahead of the empty edit are already stored by then.
int CDlgDualProc::ReadAdjustValues()
{
    QLineEdit* edits[6] = {gainEdit, xEdit, yEdit, rotationEdit, zoomXEdit, zoomYEdit};
    double* slots6[6] = {&params.gain, &params.xShift, &params.yShift, &params.rotation, &params.zoomX,
                         &params.zoomY};
    for (int i = 0; i < 6; ++i) {
        const std::string t = edits[i]->text().toStdString();
        if (t.empty())
            return 0;
        *slots6[i] = text::AtofC(t);
    }
    return 1;
}

void CDlgDualProc::ReportChange()
{
    if (ReadAdjustValues() != 1 || !onChanged)
        return;
    // The receiver gets the values of this moment even if params changes before the queued call
    // runs. With this window as context, Qt drops the call if the window is destroyed first, and
    // onChanged is tested again because it may have been cleared meanwhile.
    const DualParams copy = params;
    QMetaObject::invokeMethod(this, [this, copy] { if (onChanged) onChanged(copy); }, Qt::QueuedConnection);
}

void CDlgDualProc::EditChanged(QLineEdit* edit)
{
    if (m_filling)
        return;
    ReportChange();
    // The bar follows the typed shift, cut to a whole number, with m_filling set so that its
    // valueChanged leaves the text alone.
    m_filling = true;
    if (edit == xEdit)
        hBar->setValue(int(params.xShift));
    else if (edit == yEdit)
        vBar->setValue(int(-params.yShift));
    m_filling = false;
}

void CDlgDualProc::BarMoved(QLineEdit* edit, int shift)
{
    if (m_filling)
        return;
    const QString text = QString::number(shift);
    // setText with an unchanged text sends no signal, so that case must be reported directly.
    if (edit->text() != text)
        edit->setText(text);  // read and reported as a typed change
    else
        ReportChange();
}

void CDlgDualProc::Step(QLineEdit* edit, double step, bool up, double lo, double hi, QLineEdit* also)
{
    const double v = text::AtofC(edit->text().toStdString()) + (up ? step : -step);
    // A step that would leave the range is refused, not cut to the limit: rotation 179.50 stays
    // there on up, since 180.50 is above 180.
    if (v < lo || v > hi)
        return;
    // With m_filling set, writing one or two edits sends no report of its own; the single
    // ReportChange afterwards covers both.
    m_filling = true;
    edit->setText(Fixed(v, 2));
    if (also)
        also->setText(Fixed(v, 2));
    m_filling = false;
    ReportChange();
}

void CDlgDualProc::StepRotation(bool up) { Step(rotationEdit, 1, up, -180, 180, nullptr); }
// Stepping X gives Y the same value, so 1.00 goes to 1.01 in both edits whatever Y was before;
// StepZoomY changes Y alone. The huge bounds amount to no limit.
void CDlgDualProc::StepZoomX(bool up) { Step(zoomXEdit, 0.01, up, -1e300, 1e300, zoomYEdit); }
void CDlgDualProc::StepZoomY(bool up) { Step(zoomYEdit, 0.01, up, -1e300, 1e300, nullptr); }

void CDlgDualProc::OnSaveAdjust()
{
    const std::string path = askSavePath ? askSavePath() : std::string();
    if (path.empty())
        return;
    // Takes the current edit texts into params first, since the file is written from params.
    ReadAdjustValues();
    SaveDualAdjustFile(path, params);
}

void CDlgDualProc::OnLoadAdjust()
{
    const std::string path = askLoadPath ? askLoadPath() : std::string();
    if (path.empty())
        return;
    // The file is read into a copy, so a failed load leaves params and the edits as they were.
    DualParams loaded = params;
    if (!LoadDualAdjustFile(path, loaded))
        return;
    params = loaded;
    ShowValues();
    // ShowValues fills the edits with m_filling set and so reports nothing; the loaded values need
    // this explicit call.
    ReportChange();
}

bool CDlgDualProc::eventFilter(QObject* watched, QEvent* event)
{
    // Draws two overlapping grey rectangles, outlined red and blue, the second set 10 pixels right
    // and down. At 120 by 80 the first runs from (10, 10) to (100, 60) and the second from (20,
    // 20) to (110, 70). Returning true keeps the frame from painting itself afterwards.
    if (watched == picture && event->type() == QEvent::Paint) {
        QPainter p(picture);
        const int w = picture->width(), h = picture->height();
        p.setBrush(QColor(127, 127, 127));
        p.setPen(QPen(QColor(255, 0, 0), 1));
        p.drawRect(QRect(QPoint(10, 10), QPoint(w - 20, h - 20)));
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.drawRect(QRect(QPoint(20, 20), QPoint(w - 10, h - 10)));
        return true;
    }
    return CModelessWindow::eventFilter(watched, event);
}
