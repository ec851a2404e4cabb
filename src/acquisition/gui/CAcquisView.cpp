/*
 * Keeps the page's widgets and m_model in step and feeds the acquisition window from them. Most
 * handlers follow one path: ReadControls copies the widgets into the model, a model method works
 * out the consequences, and ShowModel writes the result back. ReadControls overwrites the model
 * fields it covers, so a change made to one of those fields must reach its widget before the next
 * read or it is lost. The acquisition window calls back through the links that
 * OpenAcquisitionWindow sets, and these read the page afresh when asked for its records. Operation
 * log entries go through m_log.
 */
#include "acquisition/gui/CAcquisView.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "acquisition/gui/CDlgHX02Option.h"
#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/gui/CTarqoView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <ctime>
#include <initializer_list>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The local date as two digits each of year, month and day: 5 March 2024 gives "240305". The six
// characters and the terminator fit easily in the buffer.
std::string Today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%y%m%d", &tm);
    return buf;
}

}  // namespace

// Builds the widgets first, then lets StartAcquisitionPage set up the model and shows it, and only
// then connects the handlers that react to edits, so the first fill triggers none of them.
CAcquisView::CAcquisView(QWidget* parent, const std::string& user, const std::string& today, int memoryMb)
    : QWidget(parent), m_user(user), m_today(today)
{
    m_model.memoryMb = memoryMb;
    // Set before StartAcquisitionPage runs, so entries the model writes from its own handlers,
    // such as the camera size, reach the same log as the page's entries.
    m_model.writeLog = [this](const std::string& entry) { m_log.Write(entry); };
    auto* form = new QFormLayout(this);
    auto combo = [&](const char* label, QStringList items) {
        auto* c = new QComboBox(this);
        c->addItems(items);
        form->addRow(label, c);
        return c;
    };
    auto edit = [&](const char* label) {
        auto* e = new QLineEdit(this);
        form->addRow(label, e);
        return e;
    };
    // An edit with its range and unit texts after it on its line.
    auto editWithUnits = [&](const char* label, std::initializer_list<const char*> units) {
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* e = new QLineEdit(line);
        row->addWidget(e, 1);
        for (const char* unit : units) row->addWidget(new QLabel(unit, line));
        form->addRow(label, line);
        return e;
    };
    auto box = [&](const char* label) {
        auto* b = new QCheckBox(label, this);
        form->addRow(b);
        return b;
    };
    auto* open = new QPushButton("Open Acquisition Window", this);
    open->setDefault(true);
    // Qt acts on a default button only inside a dialog, and this page is a plain widget. The
    // pointer is kept so that OnEnterKey can press the button itself.
    m_openButton = open;
    form->addRow(open);
    logButton = new QPushButton("Log Start", this);
    form->addRow(logButton);
    typeList = combo("Camera type", {" 0:High Speed", " 1:High Resolution", " 2:ZQ_CMOS"});
    // Left empty here: the sizes depend on the camera type, so ShowModel refills the list from the
    // model each time.
    sizeList = combo("Size", {});
    activePixels = new QLabel(this);
    form->addRow("Active Pixels", activePixels);
    channelList = combo("Channel", {"Camera1", "Camera2", "Dual"});
    mirrorA = combo("Mirror-A", {"none", "horizontal", "vertical", "rotate of 180"});
    mirrorB = combo("Mirror-B", {"none", "horizontal", "vertical", "rotate of 180"});
    hbinBox = box("Hbin");
    x2GainBox = box("x2 gain");
    // The box stays hidden but still holds the state: SetX2Gain sets it and ReadControls reads it
    // back into the model.
    x2GainBox->hide();
    frameList = combo("FrameNum", {});
    // Counts outside the list can be typed, so the page reads this list by its text and not by its
    // index.
    frameList->setEditable(true);
    duration = new QPlainTextEdit(this);
    duration->setReadOnly(true);
    duration->setMaximumHeight(40);
    form->addRow(duration);
    samplingEdit = edit("Sampling [msec]");
    triggerList = combo("Trigger", {"Internal", "Start by", "Pre 25%", "Pre 50%", "Pre 75%"});
    pageModeList = combo("Page Mode", {"Single", "Stim-NoStim", "Seq. Multi", "Random Multi", "NoStim-Stim"});
    pagesEdit = editWithUnits("Number of pages", {"1-64"});
    averageEdit = editWithUnits("Average", {"1-256", "times"});
    intervalEdit = editWithUnits("Interval", {"2-60", "sec"});
    eachBox = box("+each data");
    seBox = box("SE mode");
    sampleList = combo("Sample", {"1", "2", "4", "8"});
    seDelayEdit = editWithUnits("Delay ( 1 - 240 )", {"frm"});
    seIntervalEdit = editWithUnits("Interval (  1 - 60000 )", {"frm"});
    const char* names[4] = {"delay", "width", "number", "interval"};
    // The order delay, width, number, interval is shared with the pointer tables in ShowModel and
    // ReadControls; a change here must be made in both of them too.
    for (int ch = 0; ch < 2; ++ch) {
        useBox[ch] = box(ch == 0 ? "----  Channel 1 --------------" : "----  Channel 2 --------------");
        for (int k = 0; k < 4; ++k) chEdits[ch][k] = edit(names[k]);
    }
    form->addRow(new QLabel("delayed pulses", this));
    const char* ds[3] = {"s2", "s3", "s4"};
    for (int k = 0; k < 3; ++k) dsEdits[k] = edit(ds[k]);
    unitList = combo("unit", {"msec", "sec"});
    delayFrameBox = box("delay set\nin frame");
    shutterEdit = editWithUnits("Shutter Delay", {"msec"});
    average8Box = box("average 8 frames");
    headerEdit = edit("Header");
    headerEdit->setMaxLength(8);
    nextNoEdit = edit("next No.");
    auto* cardiacButton = new QPushButton("Cardiac", this);
    form->addRow(cardiacButton);
    connect(cardiacButton, &QPushButton::clicked, this, [this] { OnCardiac(TheCamera()); });
    auto* autoExec = new QPushButton("AutoExec", this);
    form->addRow(autoExec);
    connect(autoExec, &QPushButton::clicked, this, [this] { OpenAutoExecWindow(); });
    optionButton = new QPushButton("Option", this);
    form->addRow(optionButton);
    connect(optionButton, &QPushButton::clicked, this, [this] { OnOption(TheCamera()); });
    auto* save = new QPushButton("Save Setup", this);
    auto* load = new QPushButton("Load Setup", this);
    form->addRow(save, load);

    // The program's file dialogs, with their extension rule.
    static const char* const kSetupFilter = "setup Files(*.set)|*.set|All Files(*.*)|*.*||";
    // A cancelled dialog gives no value, which becomes the empty path that OnSaveSetup and
    // OnLoadSetup take as Cancel.
    askSavePath = [] { return filedialog::AskSaveFileName("set", {}, kSetupFilter).value_or(std::string()); };
    askLoadPath = [] { return filedialog::AskOpenFileName("set", kSetupFilter).value_or(std::string()); };
    // Reads m_logName when called, not when assigned, so OnLogButton must format the name before
    // it asks for the path.
    askLogPath = [this] {
        const std::string proposed = (folders::DataRoot() / m_logName).string();
        return filedialog::AskSaveFileName("log", proposed, "Log Files(*.log)|*.log|All Files(*.*)|*.*||")
            .value_or(std::string());
    };
    askSeQuestion = [this](const std::string& q) {
        return msg::Show(q, msg::Buttons::YesNo, std::nullopt, msg::Icon::Question) ==
               msg::Answer::Yes;
    };

    // Must come before ShowModel, which would otherwise show a model that has not been started for
    // this user and date.
    StartAcquisitionPage(m_model, m_user, m_today);
    ShowModel();

    connect(open, &QPushButton::clicked, this, [this] { OnOpenAcquisitionWindow(); });
    connect(logButton, &QPushButton::clicked, this, [this] { OnLogButton(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveSetup(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadSetup(); });
    // The lists use activated, which Qt emits only for a choice by the user. ShowModel can
    // therefore set their indexes without running these handlers again. The type is passed as an
    // argument because ReadControls does not read this list.
    connect(typeList, &QComboBox::activated, this, [this](int t) {
        ReadControls();
        // Written before OnCameraType so that the type entry stands ahead of the size entry the
        // model logs.
        m_log.Write("camera_type = " + std::to_string(t));
        // The type selects its size (slot 0 for type 2, else 2) through the
        // size handler, which logs it.
        m_model.OnCameraType(t);
        ShowModel();
        if (CDlgAcquis* w = TheAcquisitionWindow(); w && w->IsOpen())
            w->ShowNtscButton(t);
    });
    // As with the type, ReadControls leaves the size alone, so the chosen slot reaches the model
    // only through this call.
    connect(sizeList, &QComboBox::activated, this, [this](int slot) {
        ReadControls();
        m_model.OnSize(slot);  // logs "camera_size = %d"
        ShowModel();
    });
    connect(channelList, &QComboBox::activated, this, [this](int ch) {
        ReadControls();
        m_model.OnChannel(ch);
        m_log.Write("camera_channel = " + std::to_string(ch));
        if (CDlgAcquis* w = TheAcquisitionWindow(); w && w->IsOpen())
            w->SetChannel(ch);
        ShowModel();
    });
    // Clicked, unlike toggled, is not emitted by setChecked, so refilling the page does not count
    // as a user action. Turning Hbin on disables the x2 gain control of an open acquisition
    // window, and turning it off enables it again.
    connect(hbinBox, &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        m_model.OnHbin(on);
        if (CDlgAcquis* w = TheAcquisitionWindow(); w && w->IsOpen())
            w->EnableX2Gain(!on);
        m_log.Write(std::string("Hbin = ") + (on ? "1" : "0"));
        ShowModel();
    });
    // OnSeMode is given the question callback so it can ask the user. ShowModel then sets the box
    // and the SE fields from the model, and the log entry is made from that same final state.
    connect(seBox, &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        m_model.OnSeMode(on, askSeQuestion);
        ShowModel();
        LogSeMode();
    });
    // Only the duration text is refreshed here, as the sample index is already in the model
    // through ReadControls.
    connect(sampleList, &QComboBox::activated, this, [this] {
        ReadControls();
        m_model.UpdateDurationBySeFactor();
        ShowDuration();
        LogSeMode();
    });
    // Runs on every keystroke. A full ShowModel would call setText on the edit being typed in and
    // move its cursor, so only the duration is redrawn.
    connect(seIntervalEdit, &QLineEdit::textEdited, this, [this] {
        ReadControls();
        m_model.UpdateDurationBySeFactor();
        ShowDuration();
    });
    connect(delayFrameBox, &QCheckBox::clicked, this, [this](bool on) {
        m_model.masterPulses.setDelayInFrames(on ? 1 : 0);
    });
    // Operation log entries of the lists and boxes.
    const std::pair<QComboBox*, const char*> loggedLists[] = {
        {mirrorA, "camera_mirror = "}, {mirrorB, "camera_mirror2 = "}, {triggerList, "trigger = "},
        {unitList, "time_step = "}};
    // Each lambda keeps its own copy of the key text. Choosing the third entry of Mirror-A, index
    // 2, logs "camera_mirror = 2", and choosing "sec" as the unit logs "time_step = 1".
    for (auto [list, key] : loggedLists)
        connect(list, &QComboBox::activated, this,
                [this, key = std::string(key)](int i) { m_log.Write(key + std::to_string(i)); });
    const std::pair<QCheckBox*, const char*> loggedBoxes[] = {
        {average8Box, "reference_ave = "}, {delayFrameBox, "pls_delay_set_frm = "}, {eachBox, "get_each_data = "},
        {useBox[0], "ch1_use = "},         {useBox[1], "ch2_use = "}};
    for (auto [b, key] : loggedBoxes)
        connect(b, &QCheckBox::clicked, this,
                [this, key = std::string(key)](bool on) { m_log.Write(key + (on ? "1" : "0")); });
    // Pairs each edit with the kind of log entry it writes on losing focus. Apart from frameList,
    // each widget here must be a QLineEdit, because eventFilter casts it to one without a check.
    m_focusLogged = {{frameList, AcqLogEdit::FrameNum},       {samplingEdit, AcqLogEdit::Sampling},
                     {pagesEdit, AcqLogEdit::PageNum},        {averageEdit, AcqLogEdit::Average},
                     {intervalEdit, AcqLogEdit::Interval},    {shutterEdit, AcqLogEdit::ShutterDelay},
                     {chEdits[0][0], AcqLogEdit::Ch1Delay},   {chEdits[0][2], AcqLogEdit::Ch1Rep},
                     {chEdits[1][0], AcqLogEdit::Ch2Delay},   {chEdits[1][2], AcqLogEdit::Ch2Rep},
                     {chEdits[0][1], AcqLogEdit::Ch1Duration}, {chEdits[0][3], AcqLogEdit::Ch1Interval},
                     {chEdits[1][1], AcqLogEdit::Ch2Duration}, {chEdits[1][3], AcqLogEdit::Ch2Interval},
                     {dsEdits[0], AcqLogEdit::Ds2},           {dsEdits[1], AcqLogEdit::Ds3},
                     {dsEdits[2], AcqLogEdit::Ds4},           {headerEdit, AcqLogEdit::DataHeader},
                     {nextNoEdit, AcqLogEdit::DataNextNo}};
    // Many of these widgets get the same filter again at the end of the constructor. Qt moves an
    // already installed filter instead of adding it twice, so an edit still logs once per focus
    // loss.
    for (auto& [w, edit] : m_focusLogged) w->installEventFilter(this);
    seDelayEdit->installEventFilter(this);
    seIntervalEdit->installEventFilter(this);
    connect(pageModeList, &QComboBox::activated, this, [this](int mode) {
        ReadControls();
        m_model.OnPageMode(mode);
        m_log.Write("page_mode = " + std::to_string(mode));
        ShowModel();
    });
    // The model may alter the typed header. The edit is rewritten only when the two texts differ,
    // which leaves the cursor in place during normal typing; setText does not emit textEdited, so
    // the handler does not call itself.
    connect(headerEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.OnHeaderText(S(t));
        if (Q(m_model.header) != t)
            headerEdit->setText(Q(m_model.header));
    });
    connect(samplingEdit, &QLineEdit::textEdited, this, [this] {
        ReadControls();
        m_model.UpdateDuration();
        ShowDuration();
    });
    // This signal also fires for changes made by code. Without the m_filling guard, the clear() in
    // ShowModel would make ReadControls store an empty frame count, and setEditText would then
    // show that empty text instead of the user's count.
    connect(frameList, &QComboBox::editTextChanged, this, [this] {
        if (m_filling)
            return;
        ReadControls();
        m_model.UpdateDuration();
        ShowDuration();
    });
    // Uses toggled so that a box set by ShowModel also updates its fields, not just one clicked by
    // the user.
    for (int ch = 0; ch < 2; ++ch)
        connect(useBox[ch], &QCheckBox::toggled, this, [this] { EnableChannelFields(); });
    // Return and keypad Enter of the page's controls (eventFilter); the
    // duration text is not one of them. The edit of the FrameNum list is
    // watched as well, so Return never adds the typed count to the list.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
}

// Tells eventFilter whether the key was used up. A focused push button gets the press itself; for
// other watched widgets it goes to the open button.
bool CAcquisView::OnEnterKey(QObject* watched, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // Keypad Enter carries the keypad modifier, so that bit is masked out first. Shift+Return, for
    // example, still leaves a modifier and is passed on.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    (button ? button : m_openButton)->click();  // a disabled button ignores it
    // The key counts as handled even when the button was disabled, so it does not go on to the
    // widget.
    return true;
}

// Swallows only the Enter keys that OnEnterKey used. Focus-out events are logged and then passed
// on, since the widget itself needs them to finish losing focus.
bool CAcquisView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && OnEnterKey(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusOut) {
        // These two edits share one entry with the other SE settings, so the model is brought up
        // to date and the whole SE state is logged.
        if (watched == seDelayEdit || watched == seIntervalEdit) {
            ReadControls();
            LogSeMode();
        }
        for (const auto& [w, edit] : m_focusLogged)
            if (w == watched) {
                const QString text = w == frameList ? frameList->currentText()
                                                    : static_cast<QLineEdit*>(w)->text();
                // An empty entry means there is nothing to log for this edit and text.
                if (const std::string entry = EditLogEntry(edit, S(text)); !entry.empty())
                    m_log.Write(entry);
            }
    }
    return QWidget::eventFilter(watched, event);
}

// Formats the entry from the model, not the widgets, so callers run ReadControls first.
void CAcquisView::LogSeMode() { m_log.Write(SeModeLogEntry(m_model.setup)); }

void CAcquisView::ShowDuration() { duration->setPlainText(Q(m_model.duration)); }

// Spontaneous events come from the window system, for example when the main window is restored
// from the task bar. Only shows made by the program, such as a tab change, should bring the
// acquisition window back.
void CAcquisView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (CDlgAcquis* w = TheAcquisitionWindow(); w && w->IsOpen() && w->isMinimized())
        w->showNormal();
}

// The counterpart of showEvent: minimising the main window is spontaneous and leaves the
// acquisition window as it is.
void CAcquisView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    if (CDlgAcquis* w = TheAcquisitionWindow(); w && w->IsOpen() && !w->isMinimized()) {
        // Keeps the state change from activating the window and taking the focus from the tab just
        // chosen. The attribute is cleared afterwards so that later shows activate it normally.
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->showMinimized();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

// The widgets can still be read here, because QWidget deletes its children only after this body
// has run. The last edits thus reach the model before CloseAcquisitionPage gets it.
CAcquisView::~CAcquisView()
{
    ReadControls();
    CloseAcquisitionPage(m_model, m_user);
}

// Writes the whole model into the widgets. Callers holding unread edits must run ReadControls
// first, or the typed text is replaced by older model values.
void CAcquisView::ShowModel()
{
    // Silences the FrameNum handler until the end of the fill.
    m_filling = true;
    const AcqSetupControls& c = m_model.setup;
    // The number parsed from the entry is used directly as the list index, so the entries of
    // typeList must stay in the order 0, 1, 2.
    typeList->setCurrentIndex(text::AtoiC(c.cameraTypeEntry));
    // The items go in before the index is set, since an index cannot be selected in an empty list.
    sizeList->clear();
    for (const std::string& s : m_model.sizeList) sizeList->addItem(Q(s));
    sizeList->setCurrentIndex(m_model.sizeSlot);
    activePixels->setText(Q(m_model.activePixels));
    channelList->setCurrentIndex(c.channel);
    mirrorA->setCurrentIndex(c.mirror1);
    mirrorB->setCurrentIndex(c.mirror2);
    mirrorA->setEnabled(m_model.mirrorAEnabled);
    mirrorB->setEnabled(m_model.mirrorBEnabled);
    hbinBox->setChecked(c.hbin);
    hbinBox->setEnabled(m_model.hbinEnabled);
    x2GainBox->setChecked(c.x2Gain);
    x2GainBox->setEnabled(m_model.x2GainEnabled);
    frameList->clear();
    for (int n : m_model.frameList) frameList->addItem(QString::number(n));
    // Must follow the refill, because clearing the list and adding its first item both change the
    // edit text. The count need not be one of the listed ones.
    frameList->setEditText(Q(c.frameNum));
    samplingEdit->setText(Q(c.sampling));
    triggerList->setCurrentIndex(c.trigger);
    triggerList->setEnabled(m_model.triggerEnabled);
    pageModeList->setCurrentIndex(c.pageMode);
    pagesEdit->setText(Q(c.pageNum));
    pagesEdit->setEnabled(m_model.pagesEnabled);
    averageEdit->setText(Q(c.average));
    intervalEdit->setText(Q(c.interval));
    eachBox->setChecked(c.eachData);
    eachBox->setEnabled(m_model.eachDataEnabled);
    seBox->setChecked(c.seMode);
    sampleList->setCurrentIndex(c.seSampleIndex);
    for (QWidget* w : std::initializer_list<QWidget*>{sampleList, seDelayEdit, seIntervalEdit})
        w->setEnabled(m_model.seFieldsEnabled);
    seDelayEdit->setText(Q(c.seDelay));
    seIntervalEdit->setText(Q(c.seInterval));
    const AcqPulseControls& p = m_model.pulses;
    // Rows are channels and columns follow chEdits: values[1][2], for example, is the pulse number
    // of channel 2.
    const std::string* values[2][4] = {{&p.ch1Delay, &p.ch1Width, &p.ch1Number, &p.ch1Interval},
                                       {&p.ch2Delay, &p.ch2Width, &p.ch2Number, &p.ch2Interval}};
    for (int ch = 0; ch < 2; ++ch) {
        useBox[ch]->setChecked(ch == 0 ? p.ch1Use : p.ch2Use);
        for (int k = 0; k < 4; ++k) chEdits[ch][k]->setText(Q(*values[ch][k]));
    }
    dsEdits[0]->setText(Q(p.ds2));
    dsEdits[1]->setText(Q(p.ds3));
    dsEdits[2]->setText(Q(p.ds4));
    unitList->setCurrentIndex(p.unitSec ? 1 : 0);
    delayFrameBox->setChecked(p.delayInFrames);
    shutterEdit->setText(Q(c.shutterDelay));
    average8Box->setChecked(c.average8);
    headerEdit->setText(Q(m_model.header));
    nextNoEdit->setText(Q(m_model.nextNo));
    duration->setPlainText(Q(m_model.duration));
    // Called explicitly because toggled fires only when a box changes, while cardiacUse may have
    // changed with both boxes left as they were.
    EnableChannelFields();
    m_filling = false;
}

void CAcquisView::EnableChannelFields()
{
    // While the cardiac stimulator is in use it drives channel 1: its use
    // box, fields and time unit stay off whatever else the page shows.
    const bool cardiac = m_model.cardiacUse != 0;
    useBox[0]->setEnabled(!cardiac);
    // The delayed pulse edits follow channel 1. With the cardiac stimulator in use and both use
    // boxes ticked, the four channel 1 edits and the three delayed pulse edits are off while the
    // channel 2 edits stay on.
    const bool ch1 = !cardiac && useBox[0]->isChecked();
    for (QLineEdit* e : chEdits[0]) e->setEnabled(ch1);
    for (QLineEdit* e : dsEdits) e->setEnabled(ch1);
    unitList->setEnabled(!cardiac);
    for (QLineEdit* e : chEdits[1]) e->setEnabled(useBox[1]->isChecked());
}

// Copies the widgets into the model, with edits taken as raw text and no range check here. Camera
// type and size are left out, as their handlers pass them to the model. Cardiac settings are not
// touched either; they change through OnCardiac.
void CAcquisView::ReadControls()
{
    AcqSetupControls& c = m_model.setup;
    c.channel = channelList->currentIndex();
    c.mirror1 = mirrorA->currentIndex();
    c.mirror2 = mirrorB->currentIndex();
    c.hbin = hbinBox->isChecked();
    c.x2Gain = x2GainBox->isChecked();
    c.frameNum = S(frameList->currentText());
    c.sampling = S(samplingEdit->text());
    c.trigger = triggerList->currentIndex();
    c.pageMode = pageModeList->currentIndex();
    c.pageNum = S(pagesEdit->text());
    c.average = S(averageEdit->text());
    c.interval = S(intervalEdit->text());
    c.eachData = eachBox->isChecked();
    c.seMode = seBox->isChecked();
    c.seSampleIndex = sampleList->currentIndex();
    c.seDelay = S(seDelayEdit->text());
    c.seInterval = S(seIntervalEdit->text());
    c.shutterDelay = S(shutterEdit->text());
    c.average8 = average8Box->isChecked();
    AcqPulseControls& p = m_model.pulses;
    std::string* values[2][4] = {{&p.ch1Delay, &p.ch1Width, &p.ch1Number, &p.ch1Interval},
                                 {&p.ch2Delay, &p.ch2Width, &p.ch2Number, &p.ch2Interval}};
    for (int ch = 0; ch < 2; ++ch) {
        (ch == 0 ? p.ch1Use : p.ch2Use) = useBox[ch]->isChecked();
        for (int k = 0; k < 4; ++k) *values[ch][k] = S(chEdits[ch][k]->text());
    }
    p.ds2 = S(dsEdits[0]->text());
    p.ds3 = S(dsEdits[1]->text());
    p.ds4 = S(dsEdits[2]->text());
    p.unitSec = unitList->currentIndex() == 1;
    p.delayInFrames = delayFrameBox->isChecked();
    m_model.header = S(headerEdit->text());
    m_model.nextNo = S(nextNoEdit->text());
}

// Reads the page first, so a value still being typed counts in the record. OnCardiac takes a
// result of 0 to mean that there is no usable setup.
int CAcquisView::GetAqsSetup(AqsSetup& out)
{
    ReadControls();
    return m_model.GetAqsSetup(out);
}

int CAcquisView::GetAqsPulseInfo(AqsPulseInfo& out)
{
    ReadControls();
    return m_model.GetAqsPulseInfo(out);
}

AcqDataName CAcquisView::GetDataName()
{
    ReadControls();
    return m_model.GetDataName();
}

// Updates the edit along with the model; otherwise the next ReadControls would bring the old
// number back.
void CAcquisView::SetNextNumber(int n)
{
    m_model.SetNextNumber(n);
    nextNoEdit->setText(QString::number(n));
}

// Channels 0 to 2 follow the list: Camera1, Camera2, Dual. Any other value leaves the channel
// alone and just refreshes the page. Unlike a choice in the list, this writes no "camera_channel"
// entry from here.
void CAcquisView::SetCameraChannel(int channel)
{
    ReadControls();
    if (channel >= 0 && channel <= 2)
        m_model.OnChannel(channel);
    ShowModel();
}

// Any nonzero state means on. Box and model are set together, so they agree without a full
// refresh.
void CAcquisView::SetX2Gain(int state)
{
    x2GainBox->setChecked(state != 0);
    m_model.setup.x2Gain = state != 0;
}

// The typed values are in the model before the switch. m_user must follow, because the destructor
// passes it to CloseAcquisitionPage.
void CAcquisView::ChangeUser(const std::string& oldUser, const std::string& newUser)
{
    ReadControls();
    ChangeAcquisitionUser(m_model, oldUser, newUser, m_today);
    m_user = newUser;
    ShowModel();
}

// An unset callback counts as Cancel. The controls are read after the dialog closes, so the file
// gets the page as it stands then.
void CAcquisView::OnSaveSetup()
{
    const std::string path = askSavePath ? askSavePath() : std::string();
    if (path.empty())
        return;
    ReadControls();
    WriteSetupFile(m_model, path);
    m_log.Write("save_setup = " + path);
}

void CAcquisView::OnLoadSetup()
{
    const std::string path = askLoadPath ? askLoadPath() : std::string();
    if (path.empty())
        return;
    // Settings that the load leaves alone would otherwise be shown with their older model values
    // by the ShowModel below.
    ReadControls();
    if (!LoadSetupFile(m_model, path, m_today))
        msg::Report("Error[AQS 0014]: cananot load setup file");
    m_log.Write("load_setup = " + path);
    ShowModel();
}

// Switches the log on or off according to its current state. Cancelling the path dialog leaves the
// log off and the button text unchanged.
void CAcquisView::OnLogButton()
{
    if (m_log.IsOn()) {
        m_log.Stop();
        logButton->setText("Log Start");
        return;
    }
    // One time for the name the dialog proposes and the first entry: the
    // dialog may stay open across seconds.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    m_logName = AcqOperationLog::ProposedName(tm);
    const std::string path = askLogPath ? askLogPath() : std::string();
    if (path.empty())
        return;
    m_log.Start(path, m_logName);
    logButton->setText("Log Stop");
}

// The links are set on each call, even for a window already open, so they refer to this page
// before the window is used. A window that is open and not minimised is otherwise left as it is.
void CAcquisView::OpenAcquisitionWindow()
{
    CDlgAcquis* w = TheAcquisitionWindow();
    if (!w)
        return;
    w->links.getAqsSetup = [this](AqsSetup& s) { return GetAqsSetup(s); };
    w->links.getAqsPulseInfo = [this](AqsPulseInfo& p) { return GetAqsPulseInfo(p); };
    w->links.getDataName = [this] { return GetDataName(); };
    w->links.setNextNumber = [this](int n) { SetNextNumber(n); };
    w->links.logAcquisitionStart = [this](int s) { LogAcquisitionStart(s); };
    w->links.setPageChannel = [this](int c) { SetCameraChannel(c); };
    w->links.setPageX2Gain = [this](int s) { SetX2Gain(s); };
    w->links.userDataFolder = [] { return CTarqoApp::Instance().GetUserDataFolder(); };
    // Hands out the live model, not a copy, with the latest edits in it. After changing it the
    // window has to call pageChanged, or the next ReadControls puts the old widget values back.
    w->links.pageModel = [this] {
        ReadControls();
        return &m_model;
    };
    w->links.pageChanged = [this] { ShowModel(); };
    if (!w->IsOpen()) {
        // At the canvas view's top-left corner, given before the window
        // shows: showing, it is placed inside the screen from there (and
        // shrunk to it, scrolling, where the screen is low).
        const CTarqoView* view = window() ? window()->findChild<CTarqoView*>() : nullptr;
        // Falls back to the screen origin when no canvas view is found.
        w->move(view ? view->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0));
        w->Create();
    } else if (w->isMinimized()) {
        w->showNormal();
        w->activateWindow();
    }
}

void CAcquisView::OnOpenAcquisitionWindow()
{
    CDlgAcquis* w = TheAcquisitionWindow();
    // Noted before the call below, which creates or restores the window; afterwards a window that
    // was already in view could not be told from a new one.
    const bool shown = w && w->IsOpen() && !w->isMinimized();
    OpenAcquisitionWindow();
    // The acquisition window stacks as a window of its own, so a click on
    // the main window can cover it: the button brings it back.
    if (shown) {
        w->raise();
        w->activateWindow();
    }
}

// The page belongs to its Qt parent, which deletes it. Any online state other than 1 gives no
// page, so callers must handle null.
CAcquisView* CreateAcquisitionPage(QWidget* parent)
{
    CTarqoApp& app = CTarqoApp::Instance();
    if (app.IsCameraOnline() != 1)
        return nullptr;
    return new CAcquisView(parent, app.GetCurrentUser(), Today(), app.m_hx02MemSize);
}

void CAcquisView::OpenAutoExecWindow()
{
    CDlgAcquisAuto* w = TheSequencerWindow();
    if (!w || w->IsOpen())
        return;
    // Set before Create, so the sequencer has its page from the moment it opens. A sequencer
    // already open keeps the page it has.
    w->page = this;
    w->Create();
}

// The sequence test works on the page's own model and not on a copy, so ShowModel follows whatever
// the result, to show the values it left there.
bool CAcquisView::TestSequenceOnPage(const std::vector<std::string>& lines, bool noDisplay, SequenceTest& out)
{
    ReadControls();
    const bool ok =
        TestSequence(lines, m_model, noDisplay, m_today, out, CTarqoApp::Instance().GetUserDataFolder());
    ShowModel();
    return ok;
}

void CAcquisView::OnOption(Hx02Camera& camera)
{
    CDlgHX02Option dlg(camera, this);
    if (runOption)
        runOption(dlg);
    else
        dlg.exec();
}

// The dialog is not opened when the page gives no valid setup. Otherwise it works on copies, so
// Cancel leaves both the model and the camera registers untouched.
void CAcquisView::OnCardiac(Hx02Camera& camera, const std::function<bool(CDlgCardiac&)>& run)
{
    AqsSetup s;
    if (!GetAqsSetup(s))
        return;
    CDlgCardiac dlg(camera, this);
    dlg.use = m_model.cardiacUse;
    dlg.setup = m_model.cardiac;
    // The page's shutter delay replaces the one stored with the cardiac settings, so the dialog
    // starts from the current value.
    dlg.setup.cardShutterDelay = s.shutterDelay();
    dlg.shutterDelay = s.shutterDelay();
    dlg.sampling = s.sampling();
    // Widened to long before multiplying. A sampling of 10 with 256 frames per page gives 2560.
    dlg.total = long(s.sampling()) * s.framesPerPage();
    dlg.log = &m_log;
    // Comes after the assignments above, as they supply what the dialog shows.
    dlg.Fill();
    const bool ok = run ? run(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok)
        return;
    m_model.cardiac = dlg.setup;
    m_model.cardiacUse = dlg.use;
    // Written after every OK, also with the stimulator switched off, so the camera learns of that
    // too.
    const int r = camera.WriteCardiacRegisters(m_model.cardiac, m_model.cardiacUse, s.sampling(), s.shutterDelay(),
                                               s.framesPerPage());
    if (m_model.cardiacUse == 1) {
        // Index 1 is "Start by" and index 2 is "Pre 25%" in the trigger list. The list is locked
        // while the stimulator is in use; switching it off unlocks the list but keeps the trigger
        // last set.
        m_model.setup.trigger = r == 0 ? 1 : 2;
        m_model.triggerEnabled = false;
    } else {
        m_model.triggerEnabled = true;
    }
    ShowModel();
}
