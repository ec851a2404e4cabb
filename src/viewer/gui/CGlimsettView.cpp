#include "viewer/gui/CGlimsettView.h"

#include "data/CRmData.h"
#include "platform/gui/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The width at which `edit` shows `text` whole: as QLineEdit sizes itself,
// with the text in place of its usual 17 characters.
int LineEditWidthFor(const QLineEdit& edit, const QString& text)
{
    constexpr int kHorizontalMargin = 2;  // QLineEdit's own, on each side
    const QMargins tm = edit.textMargins();
    const QMargins cm = edit.contentsMargins();
    const int w = edit.fontMetrics().horizontalAdvance(text) + 2 * kHorizontalMargin + tm.left() +
                  tm.right() + cm.left() + cm.right();
    QStyleOptionFrame opt;
    opt.initFrom(&edit);
    opt.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &edit);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, edit.sizeHint().height()), &edit)
        .width();
}

// The spin beside an edit: its arrows step within its range, and it shows
// the number its edit shows, also one beyond that range ("Auto set" sets an
// offset from the recording's own level, and the edit takes any signed
// number), so that one value never shows as two numbers. A step from such
// a number starts at the nearer end of the range.
class BuddySpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    // Shows `number` without telling anyone (the caller has set the edit).
    void Show(int number)
    {
        const int inside = std::clamp(number, minimum(), maximum());
        m_shown = number;
        m_beyond = number != inside;
        const QSignalBlocker quiet(this);
        // The text follows a change of the value only: a number beyond the
        // range whose end the spin holds already is shown through one.
        if (inside == value())
            setValue(inside == maximum() ? minimum() : maximum());
        setValue(inside);
    }

protected:
    QString textFromValue(int v) const override
    {
        return m_beyond && v == value() ? QString::number(m_shown) : QSpinBox::textFromValue(v);
    }
    void stepBy(int steps) override
    {
        m_beyond = false;
        QSpinBox::stepBy(steps);
    }

private:
    int m_shown = 0;
    bool m_beyond = false;
};

// Paints the preview picture.
class PreviewCanvas : public QWidget {
public:
    PreviewCanvas(viewer::ViewerPreview& preview, QWidget* parent)
        : QWidget(parent), m_preview(preview)
    {
        setObjectName("previewCanvas");
        setFixedSize(viewer::kPreviewWidth, viewer::kPreviewHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_preview.Draw(p);
    }

private:
    viewer::ViewerPreview& m_preview;
};

}  // namespace

CGlimsettView::CGlimsettView(QWidget* parent)
    : QWidget(parent), m_preview(std::make_unique<viewer::ViewerPreview>())
{
    // A click anywhere in the pane makes it the active pane (the one F6 and
    // Shift+F6 move on from), also on its background between the controls.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    m_canvas = new PreviewCanvas(*m_preview, this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setMinimumHeight(viewer::kPreviewHeight + 4);
    outer->addWidget(scroll);

    m_frameBar = new QScrollBar(Qt::Horizontal, this);
    m_frameBar->setObjectName("frame");
    m_frameBar->setRange(0, 0);
    m_frameBar->setPageStep(10);
    outer->addWidget(m_frameBar);

    auto* checks = new QHBoxLayout;
    m_eliminateNeg = new QCheckBox("EliminateNeg", this);
    m_autoSet = new QCheckBox("Auto set", this);
    m_autoSet->setObjectName("autoSet");
    m_autoSet->setChecked(m_preview->AutoSet());
    checks->addWidget(m_eliminateNeg);
    checks->addWidget(m_autoSet);
    checks->addStretch(1);
    outer->addLayout(checks);

    auto* grid = new QGridLayout;
    const char* labels[5] = {"MonGain", "ImgGain", "WaveGain", "ImgOfset", "WaveOfset"};
    const int lo[5] = {viewer::kMinMonitorGain, 1, 1, -10000, -10000};
    const int hi[5] = {viewer::kMaxMonitorGain, 1000, 1000, 10000, 10000};
    for (int k = 0; k < 5; ++k) {
        auto* label = new QLabel(labels[k], this);
        m_edits[k] = new QLineEdit(this);
        m_edits[k]->setObjectName(labels[k]);
        m_spins[k] = new BuddySpin(this);
        m_spins[k]->setRange(lo[k], hi[k]);
        m_spins[k]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        m_spins[k]->setGroupSeparatorShown(false);
        // The edit and its spin are wide enough for every value of the range
        // ("1000", "-10000"), so that a gain or offset reads whole.
        m_spins[k]->setFixedWidth(m_spins[k]->sizeHint().width());
        const QString lowest = QString::number(lo[k]), highest = QString::number(hi[k]);
        m_edits[k]->setMinimumWidth(
            std::max(LineEditWidthFor(*m_edits[k], lowest), LineEditWidthFor(*m_edits[k], highest)));
        grid->addWidget(label, k / 3, (k % 3) * 3);
        grid->addWidget(m_edits[k], k / 3, (k % 3) * 3 + 1);
        grid->addWidget(m_spins[k], k / 3, (k % 3) * 3 + 2);
        // The spin answers the arrow keys of its edit: Up raises the number
        // by one, Down lowers it, while the spin is enabled.
        m_edits[k]->installEventFilter(this);
        connect(m_edits[k], &QLineEdit::textChanged, this,
                [this, k](const QString& t) { OnEditChanged(k, t); });
        connect(m_spins[k], &QSpinBox::valueChanged, this, [this, k](int v) {
            if (!m_showing)
                m_edits[k]->setText(QString::number(v));
        });
        if (k == 4) {  // the wave offset is kept but not offered
            label->hide();
            m_edits[k]->hide();
            m_spins[k]->hide();
            m_edits[k]->setEnabled(false);
            m_spins[k]->setEnabled(false);
        }
    }
    outer->addLayout(grid);

    m_dual = new QGroupBox("Dual", this);
    auto* dualLayout = new QHBoxLayout(m_dual);
    m_camera1 = new QRadioButton("Camera1", m_dual);
    m_camera2 = new QRadioButton("Camera2", m_dual);
    dualLayout->addWidget(m_camera1);
    dualLayout->addWidget(m_camera2);
    m_camera1->setChecked(true);
    m_dual->setEnabled(false);
    outer->addWidget(m_dual);
    outer->addStretch(1);

    connect(m_frameBar, &QScrollBar::actionTriggered, this, &CGlimsettView::OnScroll);
    connect(m_eliminateNeg, &QCheckBox::clicked, this, [this](bool on) {
        m_preview->SetRemoveNegative(on);
        Redraw();
    });
    connect(m_autoSet, &QCheckBox::clicked, this, [this](bool on) {
        m_preview->SetAutoSet(on);
        UpdateEditModes();
        if (on && m_preview->Loaded()) {
            Redraw();
            ShowValues();
        }
    });
    connect(m_camera1, &QRadioButton::clicked, this, [this] {
        m_preview->SetCamera(1);
        LoadPreview(m_preview->FilePath());
    });
    connect(m_camera2, &QRadioButton::clicked, this, [this] {
        m_preview->SetCamera(2);
        LoadPreview(m_preview->FilePath());
    });
    UpdateEditModes();
    ShowValues();
}

CGlimsettView::~CGlimsettView() = default;

void CGlimsettView::Print(QPrinter& printer) const
{
    QPainter painter(&printer);
}

bool CGlimsettView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Up ? 1 : key->key() == Qt::Key_Down ? -1 : 0;
        for (int k = 0; step != 0 && k < 5; ++k) {
            if (watched != m_edits[k])
                continue;
            if (m_spins[k]->isEnabled())
                m_spins[k]->stepBy(step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CGlimsettView::UpdateEditModes()
{
    const bool autoSet = m_preview->AutoSet();
    for (int k = 0; k < 4; ++k) {
        m_edits[k]->setReadOnly(autoSet);
        m_spins[k]->setEnabled(!autoSet);
    }
}

void CGlimsettView::Redraw()
{
    m_canvas->update();
}

void CGlimsettView::LoadPreview(const std::string& path)
{
    {
        dialogs::WaitCursor wait;
        m_preview->Load(path);
    }
    Redraw();
    m_dual->setEnabled(m_preview->DualCamera());
    ShowValues();
    // A file that could not be read shows its path in the empty frame.
    m_frameBar->setEnabled(m_preview->LastLoadOk());
}

void CGlimsettView::ShowValues()
{
    m_showing = true;
    const GainInfo g = m_preview->GetGainInfo();
    m_frameBar->setRange(0, std::max(0, m_preview->FrameCount() - 1));
    m_frameBar->setValue(g.frame);
    m_eliminateNeg->setChecked(m_preview->RemoveNegative());
    const int values[5] = {g.monitorGain, g.imageGain, g.waveGain, g.imageOffset, g.waveOffset};
    for (int k = 0; k < 5; ++k) {
        m_edits[k]->setText(QString::number(values[k]));
        static_cast<BuddySpin*>(m_spins[k])->Show(values[k]);
    }
    m_showing = false;
}

void CGlimsettView::OnScroll(int action)
{
    using viewer::ScrollCode;
    ScrollCode code = ScrollCode::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineRight; break;
    case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageRight; break;
    case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
    default: break;
    }
    const int frame = m_preview->Scroll(code, m_frameBar->sliderPosition());
    // The bar shows the frame the rules chose, not its own step.
    m_frameBar->setSliderPosition(frame);
    Redraw();
}

void CGlimsettView::OnEditChanged(int which, const QString& text)
{
    const std::string t = text.toStdString();
    bool applied = false;
    switch (which) {
    case 0: applied = m_preview->SetMonitorGainText(t); break;
    case 1: applied = m_preview->SetImageGainText(t); break;
    case 2: applied = m_preview->SetWaveGainText(t); break;
    case 3: applied = m_preview->SetImageOffsetText(t); break;
    case 4: applied = m_preview->SetWaveOffsetText(t); break;
    default: break;
    }
    if (applied) {
        if (!m_showing)
            static_cast<BuddySpin*>(m_spins[which])->Show(text.toInt());
        Redraw();
    }
}
