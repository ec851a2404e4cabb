// The group "Time&&Movie Control" of the Control page: four frame cursors
// with the active one, the frame range, speed and step, movie, step, rewind,
// their Apply All, "Partial Save" and "Movie Export".
#include "view/gui/CControlView.h"

#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/PanelOperations.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

using view::control::ScrollCode;

namespace {
// Takes the text as UTF-8, as QString::fromStdString does; the FormatC results below pass through
// here on their way to a control.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
}  // namespace

// Builds the group on an eight-column grid and wires each control to its command. The widgets are
// children of the group box, so Qt deletes them with it, and the member pointers only refer to
// them. The connections use signals of user action (clicked, activated, actionTriggered,
// editingFinished), so setChecked, setValue or setText from the page does not run the command
// again.
QWidget* CControlView::BuildFrameGroup()
{
    auto* group = new QGroupBox("Time&&Movie Control", this);
    auto* grid = new QGridLayout(group);
    for (int k = 0; k < 4; ++k) {
        // The four radio buttons share the group as parent, which makes them exclusive in Qt:
        // checking one clears the others. The code that looks for the checked button relies on
        // that. Cursor k uses columns 2k and 2k+1, so cursor 3 (k = 2) sits in columns 4 and 5.
        cursorRadio[k] = new QRadioButton(QString::number(k + 1), group);
        cursorLabel[k] = new QLabel(group);
        cursorLabel[k]->setMinimumWidth(28);
        grid->addWidget(cursorRadio[k], 0, 2 * k);
        grid->addWidget(cursorLabel[k], 0, 2 * k + 1);
        connect(cursorRadio[k], &QRadioButton::clicked, this, [this, k] { OnActiveCursor(k + 1); });
    }
    // Makes one line of title, bar and edit. The bar and edit come in as references to the member
    // pointers, so the members are filled here. The handlers inside capture "which" by value
    // because they outlive this call.
    auto row = [&](int r, const char* title, QScrollBar*& bar, QLineEdit*& edit, FrameBar which) {
        bar = new QScrollBar(Qt::Horizontal, group);
        bar->setPageStep(10);
        edit = new QLineEdit(group);
        edit->setMaximumWidth(56);
        grid->addWidget(new QLabel(title, group), r, 0);
        grid->addWidget(bar, r, 1, 1, 5);
        grid->addWidget(edit, r, 6, 1, 2);
        ConnectBar(bar, [this, which](ScrollCode code, int thumb) { OnHScroll(which, code, thumb); });
        connect(edit, &QLineEdit::editingFinished, this, [this, which] {
            if (!m_loading)
                OnFrameEdit(which);
        });
    };
    row(1, "frame", cursorBar, cursorEdit, FrameBar::Cursor);
    row(2, "Start", startBar, startEdit, FrameBar::Start);
    row(3, "End", endBar, endEdit, FrameBar::End);
    firstLabel = new QLabel(group);
    lastLabel = new QLabel(group);
    grid->addWidget(firstLabel, 4, 1);
    grid->addWidget(lastLabel, 4, 5, Qt::AlignRight);

    speedSlider = new QSlider(Qt::Horizontal, group);
    speedSlider->setRange(0, 10);
    speedSlider->setTickInterval(1);
    speedSlider->setTickPosition(QSlider::TicksBelow);
    speedEdit = new QLineEdit(group);
    speedEdit->setReadOnly(true);
    speedEdit->setMaximumWidth(40);
    grid->addWidget(new QLabel("speed", group), 5, 0);
    grid->addWidget(speedSlider, 5, 1, 1, 4);
    grid->addWidget(speedEdit, 5, 5);
    stepCombo = new QComboBox(group);
    for (int i = 1; i <= 10; ++i) stepCombo->addItem(QString("x%1").arg(i));
    // The entry at index 10 is x100, not x11, so an item index is not simply the factor minus one.
    // OnFrameStep passes the index to StepOfItem, which must match the order of this list.
    stepCombo->addItem("x100");
    grid->addWidget(stepCombo, 5, 6, 1, 2);

    timeZeroButton = new QPushButton("t0 frm", group);
    timeZeroButton->setToolTip("set time zero");
    timeZeroLabel = new QLabel(group);
    rangeSaved = new QCheckBox(group);
    rangeSaved->setText("range");
    movieAllData = new QCheckBox("movie all data", group);
    grid->addWidget(timeZeroButton, 6, 0);
    grid->addWidget(timeZeroLabel, 6, 1);
    grid->addWidget(rangeSaved, 6, 2, 1, 2);
    grid->addWidget(movieAllData, 6, 4, 1, 4);

    movieButton = new QPushButton("movie", group);
    movieButton->setToolTip("Movie Play");
    rewindButton = new QPushButton("rewind", group);
    stepButton = new QPushButton("step", group);
    frameApplyAll = new QPushButton("Apply All", group);
    partialSave = new QPushButton("Partial Save", group);
    movieExport = new QPushButton("Movie Export", group);
    grid->addWidget(movieButton, 7, 0, 1, 2);
    grid->addWidget(rewindButton, 7, 2, 1, 2);
    grid->addWidget(stepButton, 7, 4, 1, 2);
    grid->addWidget(frameApplyAll, 7, 6, 1, 2);
    grid->addWidget(partialSave, 8, 0, 1, 4);
    grid->addWidget(movieExport, 8, 4, 1, 4);

    // Qt emits actionTriggered after the slider position has moved but before the value follows,
    // so the handler reads sliderPosition(); value() would still give the previous speed.
    connect(speedSlider, &QSlider::actionTriggered, this, [this] {
        if (!m_loading)
            OnSpeed(speedSlider->sliderPosition());
    });
    connect(stepCombo, &QComboBox::activated, this, [this](int item) { OnFrameStep(item); });
    connect(timeZeroButton, &QPushButton::clicked, this, [this] { OnTimeZero(); });
    connect(rangeSaved, &QCheckBox::clicked, this, [this] { OnRangeSaved(); });
    connect(movieButton, &QPushButton::clicked, this, [this] { OnMovie(); });
    connect(rewindButton, &QPushButton::clicked, this, [this] { OnRewind(); });
    connect(stepButton, &QPushButton::clicked, this, [this] { OnStep(); });
    connect(frameApplyAll, &QPushButton::clicked, this, [this] { OnApplyFrameAll(); });
    // The link is tested at the click, not at connection time, because SetLinks can install or
    // replace links after the page is built.
    connect(partialSave, &QPushButton::clicked, this, [this] {
        if (Current() && m_links.partialSave)
            m_links.partialSave();
    });
    connect(movieExport, &QPushButton::clicked, this, [this] {
        if (Current() && m_links.movieExport)
            m_links.movieExport();
    });
    return group;
}

// ---- frame-cursor operations ---------------------------------------------------------------

void CControlView::CheckActiveCursorRadio()
{
    // cursorCount holds the 1-based number of the active cursor, not a quantity. Without a record,
    // or with a number outside 1 to 4, the first button is checked: 3 checks cursorRadio[2], 6
    // checks cursorRadio[0].
    const int k = m_record ? m_record->cursorCount : 1;
    cursorRadio[(k >= 2 && k <= 4) ? k - 1 : 0]->setChecked(true);
}

// Writes the four labels from the record and first repairs the active cursor: a number outside 1
// to 8, or one whose slot holds -1 (not in use), becomes cursor 1 in the record too. With
// cursorCount 3 and frameCursors[2] at -1, the record ends with cursorCount 1.
void CControlView::ShowCursorLabels()
{
    if (!m_record)
        return;
    const int k = m_record->cursorCount;
    if (k < 1 || k > 8 || m_record->frameCursors[std::size_t(k - 1)] == -1) {
        m_record->cursorCount = 1;
        cursorRadio[0]->setChecked(true);
    }
    for (int i = 0; i < 4; ++i) {
        const std::int32_t f = m_record->frameCursors[std::size_t(i)];
        // An unused cursor gets a blank label, not "-1". OnHScroll depends on this, since it reads
        // a blank label 1 back as -1.
        cursorLabel[i]->setText(f == -1 ? QString("     ") : QString::number(f));
    }
}

// Brings the bar, edit and label of the active cursor in line with the record. The three other
// labels are not touched; ShowCursorLabels refreshes those.
void CControlView::ShowActiveCursor()
{
    if (!m_record)
        return;
    int k = m_record->cursorCount;
    // There are only four labels, so a number from 5 to 8, which ShowCursorLabels accepts, is
    // shown as cursor 1 here. Only the local copy changes; the record keeps its number.
    if (k < 1 || k > 4)
        k = 1;
    const std::int32_t f = m_record->frameCursors[std::size_t(k - 1)];
    // While m_loading is set, the edit and speed handlers that test it ignore changes, so the
    // page's own writes are not taken for user input. It must be cleared again on every path out.
    m_loading = true;
    cursorBar->setValue(f);
    const QString text = Q(text::FormatC("%3d", f));
    cursorEdit->setText(text);
    cursorLabel[k - 1]->setText(text);
    m_loading = false;
}

void CControlView::ShowEndFrame()
{
    if (!m_record)
        return;
    m_loading = true;
    endBar->setValue(m_record->endFrame);
    endEdit->setText(Q(text::FormatC("%3d", int(m_record->endFrame))));
    m_loading = false;
}

// ---- the frame bars and edits --------------------------------------------------------------

void CControlView::OnHScroll(FrameBar which, ScrollCode code, int thumb)
{
    QScrollBar* bar = which == FrameBar::Cursor ? cursorBar
                      : which == FrameBar::Start ? startBar
                                                 : endBar;
    QLineEdit* edit = which == FrameBar::Cursor ? cursorEdit
                      : which == FrameBar::Start ? startEdit
                                                 : endEdit;
    if (!IsBound() || !Current())
        return;
    const int n = m_geometry->frameCount;
    // The starting position comes from the edit text, not from the bar, so the edit must hold the
    // last accepted frame whenever a scroll action arrives.
    const int p = view::control::ParseUnsigned(edit->text().toStdString());
    const int q = view::control::ScrollFrame(p, code, thumb, n);
    m_loading = true;
    // Qt keeps the slider position apart from the value, so both are set to make the thumb and the
    // bar's value agree on the computed frame.
    bar->setSliderPosition(q);
    bar->setValue(q);
    edit->setText(Q(text::FormatC("%3d", q)));
    RmInfoBlock& r = *m_record;
    if (which == FrameBar::Cursor) {
        int k = r.cursorCount;
        if (k < 1 || k > 4)
            k = 1;
        r.frameCursors[std::size_t(k - 1)] = q;
        cursorLabel[k - 1]->setText(edit->text());
    } else {
        if (which == FrameBar::Start) {
            view::control::SetStart(r, *m_geometry, q, true);
            // SetStart receives the whole record and may change the end as well, so the end
            // controls are read back from the record. The End branch does the same for the start.
            endBar->setValue(r.endFrame);
            endEdit->setText(Q(text::FormatC("%3d", int(r.endFrame))));
            if (r.divFlags & 2)
                endBar->setEnabled(false);
        } else {
            view::control::SetEnd(r, q);
            startBar->setValue(r.startFrame);
            startEdit->setText(Q(text::FormatC("%3d", int(r.startFrame))));
        }
        // Image 1 shows the frame under the thumb while the bar moves.
        r.cursorCount = 1;
        r.frameCursors[0] = q;
    }
    m_loading = false;
    RedrawCursorImages();
    // A cursor move is already final. During thumb tracking the preview stays in the record, so
    // label 1 and the radio buttons must not be rewritten meanwhile: they alone keep the real
    // state. Example: cursor 1 is at 12, radio 3 is checked and Start is dragged to 40. The record
    // then holds cursorCount 1 and frameCursors[0] 40; the release restores 3 and 12.
    if (which == FrameBar::Cursor || code == ScrollCode::ThumbTrack)
        return;
    // The release puts cursor 1 and the active cursor back from the label and
    // the radio buttons (cursor 1 stays not in use when its label is blank).
    bool ok = false;
    const int label = cursorLabel[0]->text().trimmed().toInt(&ok);
    r.frameCursors[0] = ok ? label : -1;
    r.cursorCount = 1;
    for (int k = 0; k < 4; ++k)
        if (cursorRadio[k]->isChecked())
            r.cursorCount = k + 1;
    RedrawCursorImages();
    PassToMaps();
}

// Commits a typed frame. The text is parsed against the frame count, and the accepted number is
// written back to the edit, so the user sees what was stored. Unlike the bars, typing a start or
// end does not borrow cursor 1 for a preview.
void CControlView::OnFrameEdit(FrameBar which)
{
    if (!IsBound() || !Current())
        return;
    QLineEdit* edit = which == FrameBar::Cursor ? cursorEdit
                      : which == FrameBar::Start ? startEdit
                                                 : endEdit;
    const int n = m_geometry->frameCount;
    const int v = view::control::ParseFrameEdit(edit->text().toStdString(), n);
    RmInfoBlock& r = *m_record;
    m_loading = true;
    if (which == FrameBar::Cursor) {
        int k = r.cursorCount;
        if (k < 1 || k > 4)
            k = 1;
        // editingFinished can also come when the focus leaves the edit, so the old value is
        // compared first and an unchanged frame costs no redraw.
        const bool same = r.frameCursors[std::size_t(k - 1)] == v;
        r.frameCursors[std::size_t(k - 1)] = v;
        edit->setText(QString::number(v));
        cursorBar->setValue(v);
        cursorLabel[k - 1]->setText(QString::number(v));
        m_loading = false;
        if (!same)
            RedrawCursorImages();
        return;
    }
    // Both limits are remembered because setting one can move the other; the waves are redrawn if
    // either differs afterwards.
    const std::uint16_t oldStart = r.startFrame, oldEnd = r.endFrame;
    if (which == FrameBar::Start) {
        view::control::SetStart(r, *m_geometry, v, false);
    } else {
        view::control::SetEnd(r, v);
    }
    startBar->setValue(r.startFrame);
    startEdit->setText(QString::number(r.startFrame));
    endBar->setValue(r.endFrame);
    endEdit->setText(QString::number(r.endFrame));
    m_loading = false;
    if (r.startFrame != oldStart || r.endFrame != oldEnd)
        RedrawWaves();
}

// ---- other frame commands ------------------------------------------------------------------

void CControlView::OnActiveCursor(int k)
{
    if (IsBound())
        m_record->cursorCount = k;
}

// Ticking the box copies the present start and end into the alternative range. Clearing it only
// drops the flag and leaves the copied frames, which the next tick overwrites.
void CControlView::OnRangeSaved()
{
    if (!IsBound())
        return;
    m_record->useAltRange = rangeSaved->isChecked() ? 1 : 0;
    if (rangeSaved->isChecked()) {
        m_record->altStartFrame = m_record->startFrame;
        m_record->altEndFrame = m_record->endFrame;
    }
}

void CControlView::OnTimeZero()
{
    if (!IsBound() || !Current())
        return;
    // Time zero is taken from the cursor bar's value, that is, the frame last shown for the active
    // cursor, and not from the edit, whose text may not be committed yet.
    m_record->t0Frame = cursorBar->value();
    timeZeroLabel->setText(QString::number(m_record->t0Frame));
    RedrawImages();
}

void CControlView::OnSpeed(int speed)
{
    if (!IsBound())
        return;
    m_record->movieSpeed = speed;
    speedEdit->setText(Q(text::FormatC("%3d", speed)));
}

void CControlView::OnFrameStep(int item)
{
    if (IsBound())
        m_record->movieStep = std::int16_t(view::control::StepOfItem(item));
}

// One button both starts and stops. Without a movieRunning link the movie counts as not running,
// so a click then goes on to start it.
void CControlView::OnMovie()
{
    if (!Current() || !m_links.startMovie)
        return;
    const bool running = m_links.movieRunning && m_links.movieRunning();
    if (running) {
        if (m_links.stopMovie)
            m_links.stopMovie();
        movieButton->setText("movie");
        return;
    }
    // The window texts are painted before the movie loop starts.
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
    movieButton->setText("stop");
    m_links.startMovie(movieAllData->isChecked());
    // If the movie is not running once startMovie returns, because it did not start or has already
    // ended, the button gets its old text back. Otherwise it keeps "stop" for the next click.
    if (!(m_links.movieRunning && m_links.movieRunning()))
        movieButton->setText("movie");
}

// Advances either all data or the current measurement, depending on "movie all data". When the
// step reports not done, the method returns before any redraw or refresh of the frame controls.
void CControlView::OnStep()
{
    CRmData* c = Current();
    if (!c)
        return;
    view::panels::StepResult r;
    if (movieAllData->isChecked()) {
        // The ticks live in the memory list's check boxes until this link copies them into the
        // measurements, so it has to run before StepAllData works on the document.
        if (m_links.storeCheckStates)
            m_links.storeCheckStates();
        r = view::panels::StepAllData(m_view.Doc());
        if (!r.done)
            return;
        m_view.RenderCanvas();
        m_view.Repaint();
        m_view.m_modified = 1;
    } else {
        r = view::panels::StepCurrentData(*c);
        if (!r.done)
            return;
        RedrawCursorImages();
    }
    // A step can rewrite the end frame in the record; the end bar and edit are refreshed only
    // then, while the active cursor is shown after every completed step.
    if (r.endRewritten)
        ShowEndFrame();
    ShowActiveCursor();
}

// Works like OnStep with the same two modes, but only the active cursor's controls are refreshed
// afterwards. A rewind that reports not done leaves canvas and controls as they were.
void CControlView::OnRewind()
{
    CRmData* c = Current();
    if (!c)
        return;
    if (movieAllData->isChecked()) {
        if (!view::panels::RewindAllData(m_view.Doc()).done)
            return;
        m_view.RenderCanvas();
        m_view.Repaint();
        m_view.m_modified = 1;
    } else {
        if (!view::panels::RewindCurrentData(*c).done)
            return;
        RedrawCursorImages();
    }
    ShowActiveCursor();
}

void CControlView::OnApplyFrameAll()
{
    // The ticks must reach the measurements before ApplyToChecked selects its targets by them;
    // otherwise it would go by the previous ticks. The canvas is redrawn only when ApplyToChecked
    // reports a result other than zero or false.
    if (m_links.storeCheckStates)
        m_links.storeCheckStates();
    if (view::panels::ApplyToChecked(m_view.Doc(), view::panels::CopyFrameSettings))
        RedrawCanvas();
}
