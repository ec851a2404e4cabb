/*
 * Edits a CardiacSetup record through text edits that show milliseconds, while the record holds
 * scaled integers. The caller fills the public fields and calls Fill, which shows the record and
 * then works out the S1 total, the acquisition delay and the check result. Edits to the timing
 * fields recompute those results at once, but the record takes the typed settings only in
 * ReadSetup, which OK, Update and Save to File call. The flag m_ready is false while controls are
 * filled by code, so that their change signals do not calculate from a half-filled dialog.
 */
#include "acquisition/gui/CDlgCardiac.h"

#include "acquisition/AcqDaqCheck.h"
#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/Hx02Camera.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The dialog's number check: digits, "." (at most twice) and "-".
bool IsNumberText(const std::string& t)
{
    int dots = 0;
    for (char c : t) {
        if (c == '\r' || c == '\n')
            break;
        if (c == '.')
            ++dots;
        else if (c != '-' && (c < '0' || c > '9'))
            return false;
    }
    return dots <= 2;
}

QString F(const char* fmt, double v) { return QString::fromStdString(text::FormatC(fmt, v)); }
// Edit text is cut to its first 64 bytes before any check or conversion.
std::string T(const QLineEdit* e) { return e->text().toStdString().substr(0, 64); }

const char* const kCardiacFilter = "cardiac Files(*.cad)|*.cad|All Files(*.*)|*.*||";

}  // namespace

CDlgCardiac::CDlgCardiac(Hx02Camera& camera, QWidget* parent) : QDialog(parent), m_camera(camera)
{
    setWindowTitle("Cardiac Stimulation Setup Dialog");
    auto* form = new QFormLayout(this);
    useBox = new QCheckBox("Use Cardiac Stimulation Mode", this);
    form->addRow(useBox);
    auto edit = [&](const char* label) {
        auto* e = new QLineEdit(this);
        form->addRow(label, e);
        return e;
    };
    // An edit with its up-down buttons beside it.
    auto spinEdit = [&](const char* label, SpinIndex i, double step, double low, double high,
                        const char* format) {
        // The row's settings are kept in spins[i], where StepSpin finds them at each click. The
        // click handlers capture the index by value because this lambda's locals are gone by then.
        Spin& sp = spins[i];
        sp.edit = new QLineEdit(this);
        sp.box = new QWidget(this);
        auto* row = new QHBoxLayout(sp.box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sp.up = new QToolButton(sp.box);
        sp.down = new QToolButton(sp.box);
        sp.up->setArrowType(Qt::UpArrow);
        sp.down->setArrowType(Qt::DownArrow);
        // With auto-repeat a held button keeps sending clicks, so the value runs on until the
        // button is released.
        sp.up->setAutoRepeat(true);
        sp.down->setAutoRepeat(true);
        row->addWidget(sp.up);
        row->addWidget(sp.down);
        sp.step = step;
        sp.low = low;
        sp.high = high;
        sp.format = format;
        auto* line = new QWidget(this);
        auto* both = new QHBoxLayout(line);
        both->setContentsMargins(0, 0, 0, 0);
        both->addWidget(sp.edit, 1);
        both->addWidget(sp.box);
        form->addRow(label, line);
        connect(sp.up, &QToolButton::clicked, this, [this, i] { StepSpin(spins[i], +1); });
        connect(sp.down, &QToolButton::clicked, this, [this, i] { StepSpin(spins[i], -1); });
        return sp.edit;
    };
    pulseWidth = spinEdit("Pulse Width", SpinPulseWidth, 0.01, 0, -1, "%.2f");
    internal = new QRadioButton("Internal", this);
    external = new QRadioButton("External", this);
    auto* source = new QWidget(this);
    auto* sourceRow = new QHBoxLayout(source);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->addWidget(internal);
    sourceRow->addWidget(external);
    sourceRow->addStretch();
    form->addRow("Trigger Source", source);
    s[0] = spinEdit("S1", SpinS1, 1, 0, 1600, "%.1f");
    const char* names[3] = {"S2", "S3", "S4"};
    for (int i = 0; i < 3; ++i) {
        s[i + 1] = spinEdit(names[i], SpinIndex(SpinS2 + i), 1, 0, 1600, "%.1f");
        on[i] = new QCheckBox("ON", this);
        form->addRow(on[i]);
    }
    pause = spinEdit("Pause", SpinPause, 1, 1, 32767, nullptr);
    numS1 = spinEdit("N of S1", SpinNumS1, 1, 1, 32767, nullptr);
    autoDec = new QCheckBox("Auto-Dec", this);
    form->addRow(autoDec);
    decStep = spinEdit("", SpinDecStep, 1, 0, -1, "%.1f");
    repeat = spinEdit("repeat", SpinRepeat, 1, 1, 100, nullptr);
    // The automatic decrement is kept in the record but never shown.
    autoDec->hide();
    // The layout made the row widget the parent of the edit, so hiding that parent hides the edit
    // together with its up-down buttons; the label belongs to the form and is hidden separately.
    for (QLineEdit* e : {decStep, repeat}) {
        e->parentWidget()->hide();
        if (QWidget* label = form->labelForField(e->parentWidget()))
            label->hide();
    }
    contMode = new QCheckBox("continuous mode", this);
    form->addRow(contMode);
    s1Total = edit("S1 total time");
    totalTime = edit("Total DAQ Time");
    daqDelay = edit("DAQ Delay from first");
    for (QLineEdit* e : {s1Total, totalTime, daqDelay}) e->setReadOnly(true);
    // The delay is a whole number of frames.
    form->addRow("", new QLabel("( multiples of sampling time)", this));
    select = new QComboBox(this);
    select->addItems({"First S1", "Second S1", "Last S1", "S2", "S3", "S4"});
    form->addRow(select);
    offset = spinEdit("Delay Offset", SpinOffset, 1, 0, -1, "%.1f");
    // The delay offset may be negative, so StepSpin must not stop it at 0. Its high of -1 lies
    // below its low of 0, which means no upper limit either.
    spins[SpinOffset].lowLimited = false;
    resultText = edit("");
    resultText->setReadOnly(true);
    saveButton = dialogs::MakeButton(this, 1334, "Save to File");
    loadButton = dialogs::MakeButton(this, 1232, "Load from File");
    updateButton = dialogs::MakeButton(this, 1339, "Update");
    auto* ok = dialogs::MakeButton(this, dialogs::kIdOk, "OK");
    form->addRow(saveButton, loadButton);
    form->addRow(updateButton, ok);
    // The default button is a hidden one that does nothing: Return in an
    // edit presses no button (a focused button still takes it).
    dialogs::MakeDefaultButton(this, 1335, "Button1")->hide();
    connect(ok, &QPushButton::clicked, this, &CDlgCardiac::accept);
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSaveToFile(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { OnLoadFromFile(); });
    connect(updateButton, &QPushButton::clicked, this, [this] { OnUpdate(); });
    // The signal is clicked and not toggled, so setChecked in Fill neither writes to the log nor
    // enables controls too early.
    connect(useBox, &QCheckBox::clicked, this, [this](bool b) {
        EnableControls(b);
        if (log)
            log->Write(text::FormatC("use_cardiac_mode =%d", b ? 1 : 0));
    });
    // Unlike clicked, textChanged also comes when code sets the text; the functions called here
    // therefore return at once while m_ready is false.
    connect(s[0], &QLineEdit::textChanged, this, [this] {
        ShowS1Total();
        UpdateDaqDelay();
    });
    connect(numS1, &QLineEdit::textChanged, this, [this] {
        // Setting the text enters this handler a second time with 65535, which no longer exceeds
        // the limit, so the nesting ends there.
        if (m_ready && text::AtofC(T(numS1)) > 65535)
            numS1->setText("65535");
        ShowS1Total();
        UpdateDaqDelay();
    });
    for (QLineEdit* e : {pulseWidth, s[1], s[2], s[3], offset})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateDaqDelay(); });
    connect(select, &QComboBox::currentIndexChanged, this, [this] { UpdateDaqDelay(); });
    // S2 decides both which later pulses are available and whether the decrement controls are
    // enabled, so both updates are needed here; S3 and S4 affect only the pulse chain.
    connect(on[0], &QCheckBox::clicked, this, [this] {
        UpdateModeControls();
        UpdatePulseChain();
    });
    for (QCheckBox* b : {on[1], on[2]}) connect(b, &QCheckBox::clicked, this, [this] { UpdatePulseChain(); });
    connect(contMode, &QCheckBox::clicked, this, [this] { UpdateModeControls(); });
}

// Takes the number from the edit at each click, so typed values are stepped too, and does nothing
// if the text fails the check. Setting the new text fires textChanged, which refreshes the
// calculated fields. For S1, "12.3" goes up to "13.3", while "1600.0" stays at its limit.
void CDlgCardiac::StepSpin(Spin& spin, int direction)
{
    const std::string text = T(spin.edit);
    if (!IsNumberText(text))
        return;
    if (!spin.format) {
        // A whole-number spin: its position is the edit's number, kept in range.
        const long v = std::clamp<long>(long(text::AtoiC(text)) + direction, long(spin.low), long(spin.high));
        spin.edit->setText(QString::number(v));
        return;
    }
    double v = text::AtofC(text) + direction * spin.step;
    if (spin.lowLimited && v < spin.low)
        v = spin.low;
    // A high below low switches the upper limit off, as for the pulse width with low 0 and high
    // -1.
    if (spin.high >= spin.low && v > spin.high)
        v = spin.high;
    spin.edit->setText(F(spin.format, v));
}

// The order is fixed: controls are filled with m_ready false, then the calculated fields are shown
// once. EnableControls comes after m_ready is true again, since the functions it calls do nothing
// before that.
void CDlgCardiac::Fill()
{
    m_ready = false;
    useBox->setChecked(use != 0);
    ShowSetup();
    m_ready = true;
    ShowS1Total();
    UpdateDaqDelay();
    EnableControls(use != 0);
}

void CDlgCardiac::ShowSetup()
{
    // The record counts pulse width in 0.01 ms and the S times, decrement step and offset in 0.1
    // ms. A plsWidth of 250 shows as "2.50", and an s1 of 2000 as "200.0". ReadSetup multiplies by
    // the same factors.
    pulseWidth->setText(F("%.2f", setup.plsWidth / 100.0));
    (setup.trgSrc == 1 ? internal : external)->setChecked(true);
    const std::int32_t vals[4] = {setup.s1, setup.s2, setup.s3, setup.s4};
    for (int i = 0; i < 4; ++i) s[i]->setText(F("%.1f", vals[i] / 10.0));
    on[0]->setChecked(setup.s2On != 0);
    on[1]->setChecked(setup.s3On != 0);
    on[2]->setChecked(setup.s4On != 0);
    pause->setText(QString::number(setup.pause));
    numS1->setText(QString::number(setup.numS1));
    contMode->setChecked(setup.contMode != 0);
    autoDec->setChecked(setup.autoDecOn != 0);
    decStep->setText(F("%.1f", setup.autoDecStep / 10.0));
    repeat->setText(QString::number(setup.autoDecRep));
    select->setCurrentIndex(setup.trgSel);
    offset->setText(F("%.1f", setup.trgOffset / 10.0));
    totalTime->setText(F("%.1f msec", total / 100.0));
}

// The use box and OK are not in the list, so the mode can be switched on again and the dialog
// closed while the rest is disabled.
void CDlgCardiac::EnableControls(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             pulseWidth, internal, external, s[0], s[1], s[2], s[3], on[0], on[1], on[2], pause, numS1,
             contMode, autoDec, decStep, repeat, select, offset, s1Total, totalTime, daqDelay, resultText,
             saveButton, loadButton, updateButton})
        w->setEnabled(flag);
    for (Spin& sp : spins) sp.box->setEnabled(flag);
    // The loop above enabled everything; these two calls then disable again what the current mode
    // and pulse choice rule out.
    if (flag) {
        UpdateModeControls();
        UpdatePulseChain();
    }
}

void CDlgCardiac::UpdateModeControls()
{
    if (!m_ready)
        return;
    const bool continuous = contMode->isChecked();
    pause->setEnabled(continuous);
    spins[SpinPause].box->setEnabled(continuous);
    // The decrement controls need continuous mode and S2 together. They are hidden, but their
    // state is kept in step all the same.
    const bool decrement = continuous && on[0]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{autoDec, decStep, repeat, spins[SpinDecStep].box,
                                                      spins[SpinRepeat].box})
        w->setEnabled(decrement);
}

// Keeps the pulses a gapless chain: S3 needs S2, and S4 needs S3. With all three on, clearing S2
// also clears S3 and S4 and disables their edits, but the numbers in them stay. setChecked sends
// no clicked signal, so this does not call itself.
void CDlgCardiac::UpdatePulseChain()
{
    if (!m_ready)
        return;
    if (!on[0]->isChecked()) {
        on[1]->setChecked(false);
        on[2]->setChecked(false);
    }
    if (!on[1]->isChecked())
        on[2]->setChecked(false);
    const bool s2 = on[0]->isChecked(), s3 = s2 && on[1]->isChecked(), s4 = s3 && on[2]->isChecked();
    s[1]->setEnabled(s2);
    spins[SpinS2].box->setEnabled(s2);
    on[1]->setEnabled(s2);
    s[2]->setEnabled(s3);
    spins[SpinS3].box->setEnabled(s3);
    on[2]->setEnabled(s3);
    s[3]->setEnabled(s4);
    spins[SpinS4].box->setEnabled(s4);
}

void CDlgCardiac::ShowS1Total()
{
    if (!m_ready || !IsNumberText(T(s[0])))
        return;
    // The train time is the number of S1 pulses times the S1 interval: 10 pulses at 200.0 ms show
    // as "2000.0 msec".
    s1Total->setText(F("%.1f msec", text::AtoiC(T(numS1)) * text::AtofC(T(s[0]))));
}

// Gathers the inputs from the edits, lets CheckDaq calculate, and shows its delay and verdict. If
// a number fails the check it returns early, and the previous results stay on display.
void CDlgCardiac::UpdateDaqDelay()
{
    if (!m_ready)
        return;
    DaqInput in;
    in.select = select->currentIndex();
    if (!IsNumberText(T(s[0])))
        return;
    in.s1 = text::AtofC(T(s[0]));
    if (in.s1 > 1600) {
        // m_ready is dropped around the correction because setText fires textChanged, which would
        // otherwise enter this function again.
        m_ready = false;
        s[0]->setText("1600.0");
        m_ready = true;
        in.s1 = 1600;
    }
    in.n = text::AtoiC(T(numS1));
    double* extra[3] = {&in.s2, &in.s3, &in.s4};
    // Only pulses that are switched on are checked and passed on; for the others DaqInput keeps
    // its initial value.
    for (int i = 2; i >= 0; --i)
        if (on[i]->isChecked()) {
            if (!IsNumberText(T(s[i + 1])))
                return;
            *extra[i] = text::AtofC(T(s[i + 1]));
        }
    in.pause = text::AtoiC(T(pause));
    if (!IsNumberText(T(offset)))
        return;
    in.offset = text::AtofC(T(offset));
    in.sampling = sampling;
    in.shutterDelay = shutterDelay;
    in.total = total;
    const DaqOutcome o = CheckDaq(in);
    // The delay goes into the record here, in frames, and not in ReadSetup, so this must run
    // before the record is used. The edit shows the same delay in milliseconds.
    setup.daqDelay = std::int32_t(o.frames);
    daqDelay->setText(F("%.1f msec", o.delayMs));
    resultText->setText(QString::fromStdString(DaqResultText(o.result)));
}

int CDlgCardiac::ReadSetup()
{
    // Works on a copy, so a bad number returns 0 with the record untouched. The copy also carries
    // over daqDelay, which no edit here supplies.
    CardiacSetup c = setup;
    c.trgSrc = internal->isChecked() ? 1 : external->isChecked() ? 2 : c.trgSrc;
    struct Field {
        QLineEdit* edit;
        std::int32_t CardiacSetup::*field;
        double scale;
    } fields[] = {{pulseWidth, &CardiacSetup::plsWidth, 100}, {s[0], &CardiacSetup::s1, 10},
                  {s[1], &CardiacSetup::s2, 10}, {s[2], &CardiacSetup::s3, 10}, {s[3], &CardiacSetup::s4, 10},
                  {decStep, &CardiacSetup::autoDecStep, 10}, {offset, &CardiacSetup::trgOffset, 10}};
    // Every listed edit is checked, including those of pulses that are off and the hidden
    // decrement step.
    for (const Field& f : fields) {
        if (!IsNumberText(T(f.edit)))
            return 0;
        // Digits finer than the record's unit are cut off, not rounded: 12.37 ms in S1 becomes
        // 123. The 2e9 bound keeps the conversion within 32 bits, and anything beyond it is stored
        // as 0.
        const double v = std::trunc(text::AtofC(T(f.edit)) * f.scale);
        c.*f.field = std::isfinite(v) && std::fabs(v) < 2e9 ? std::int32_t(v) : 0;
    }
    // S1 has no ON box; it is part of every setup.
    c.s1On = 1;
    c.s2On = on[0]->isChecked();
    c.s3On = on[1]->isChecked();
    c.s4On = on[2]->isChecked();
    c.pause = text::AtoiC(T(pause));
    c.numS1 = text::AtoiC(T(numS1));
    c.autoDecRep = text::AtoiC(T(repeat));
    c.autoDecOn = autoDec->isChecked();
    c.contMode = contMode->isChecked();
    c.trgSel = select->currentIndex();
    setup = c;
    return 1;
}

void CDlgCardiac::accept()
{
    // With the mode off the edits are not read, so a bad number in them cannot keep the dialog
    // open. With it on, a failed read is reported and the dialog stays; use has been set by then.
    use = useBox->isChecked() ? 1 : 0;
    if (!use || ReadSetup()) {
        QDialog::accept();
        return;
    }
    msg::Report("Error[AQS 0090]: parameter value Error! ");
}

void CDlgCardiac::OnUpdate()
{
    ReadSetup();
    ShowS1Total();
    UpdateDaqDelay();
    // The registers are written last because UpdateDaqDelay has just put the delay in frames into
    // setup. The last argument is the number of frames: a total of 100000 with a sampling of 200
    // gives 500, and a sampling of 0 gives 0 instead of a division by zero.
    m_camera.WriteCardiacRegisters(setup, use, sampling, shutterDelay, sampling ? int(total / sampling) : 0);
    if (log)
        log->LogCardiacSetup(setup);
}

void CDlgCardiac::OnSaveToFile()
{
    // The save dialog's extension rule gives a typed name the ".cad" that
    // Load from File lists.
    const std::optional<std::string> path = filedialog::AskSaveFileName("cad", {}, kCardiacFilter);
    if (!path)
        return;
    // The file is written only after every number has passed the check; otherwise just the message
    // appears.
    if (ReadSetup())
        WriteCardiacFile(*path, setup);
    else
        msg::Report("Error[AQS 0091]: Parameter value Error! ");
}

void CDlgCardiac::OnLoadFromFile()
{
    const std::optional<std::string> path = filedialog::AskOpenFileName("cad", kCardiacFilter);
    if (!path)
        return;
    if (!ReadCardiacFile(*path, setup))
        msg::Report("Error[AQS 0092]: cananot load setup file");
    // As in Fill, the controls are filled with m_ready false and the dependent displays follow.
    // The file supplies only the record, so the use box keeps its state.
    m_ready = false;
    ShowSetup();
    m_ready = true;
    ShowS1Total();
    UpdateDaqDelay();
    UpdateModeControls();
    UpdatePulseChain();
}
