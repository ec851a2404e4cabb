/*
 * Runs a typed or loaded command sequence on the acquisition window, either by hand or on a signal
 * from a watched folder. By hand, Load or typing fills the text box, Test checks the lines through
 * the page and enables Start, and a change of the text disables it again. With folder monitoring
 * on, a timer scans for newly written entries whose names start, abort, or supply the sequence to
 * run. Both ways end in OnStart, which hands the expanded lines to the acquisition window; that
 * window executes them and calls back at the end. The file name, the display switch and the
 * default folder come from the profile.
 */
#include "acquisition/gui/CDlgAcquisAuto.h"

#include "acquisition/AcqSequence.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/gui/DialogButton.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace {

// Holds the one registered sequencer window. The constructor fills it and the destructor clears
// it, so it is null while no such window exists.
CDlgAcquisAuto*& Slot()
{
    static CDlgAcquisAuto* w = nullptr;
    return w;
}

CModelessWindow::Options AutoOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_ACQUIS_AUTO_CLOSED;
    o.closedW = 1;
    o.needsData = false;
    o.keyFilter = false;  // the sequence text takes line breaks
    return o;
}

const char* const kLoadFilter =
    "sequence Files(*.sqn)|*.sqn|Log Files(*.log)|*.log|All Files(*.*)|*.*||";
const char* const kSaveFilter = "sequence Files(*.sqn)|*.sqn|All Files(*.*)|*.*||";

platform::Profile& Profile() { return CTarqoApp::Instance().GetProfile(); }

// Whole seconds since the file clock's own epoch. That epoch need not be the system clock's, so
// compare the result just with values from the same clock, as OnMonitorFolder and CheckFolder do.
std::int64_t Seconds(const std::filesystem::file_time_type& t)
{
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

CDlgAcquisAuto* TheSequencerWindow() { return Slot(); }

CDlgAcquisAuto::CDlgAcquisAuto(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, AutoOptions())
{
    setWindowTitle("Auto Exec by sequencer");
    auto* grid = new QGridLayout(this);
    fileBox = new QLineEdit(this);
    fileBox->setReadOnly(true);
    textBox = new QPlainTextEdit(this);
    auto* load = new QPushButton("Load", this);
    auto* save = new QPushButton("Save", this);
    auto* test = new QPushButton("Test", this);
    // The default button: Return outside the sequence text starts it, once
    // a Test has enabled it.
    startButton = dialogs::MakeDefaultButton(this, 1214, "Start");
    status = new QLabel(this);
    noDisplayBox = new QCheckBox("Save data without display on canvas.", this);
    monitorBox = new QCheckBox("Monitoring in Folder", this);
    folderText = new QLabel("??????", this);
    auto* browse = new QPushButton("...", this);
    grid->addWidget(fileBox, 0, 0, 1, 4);
    grid->addWidget(textBox, 1, 0, 1, 4);
    grid->addWidget(load, 2, 0);
    grid->addWidget(save, 2, 1);
    grid->addWidget(test, 2, 2);
    grid->addWidget(startButton, 2, 3);
    grid->addWidget(status, 3, 0, 1, 4);
    grid->addWidget(noDisplayBox, 4, 0, 1, 4);
    grid->addWidget(new QLabel("Write a save_data line after each acqs line.", this), 5, 0, 1, 4);
    grid->addWidget(monitorBox, 6, 0, 1, 2);
    grid->addWidget(folderText, 6, 2);
    grid->addWidget(browse, 6, 3);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { CheckFolder(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(test, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(startButton, &QPushButton::clicked, this, [this] { OnStart(); });
    // A passed Test holds for the tested text alone, so an edit or a load has to withdraw it.
    connect(textBox, &QPlainTextEdit::textChanged, this, [this] { startButton->setEnabled(false); });
    // Reacts to clicked, not toggled, so that setting the box from code in OnInitDialog does not
    // write the profile.
    connect(noDisplayBox, &QCheckBox::clicked, this, [this](bool on) {
        noDisplay = on;
        Profile().WriteInt("Tarqo", "SqnNonDisp", on ? 1 : 0);
    });
    // Reacts to toggled, so that unticking the box from code, as OnClose does, also stops the
    // timer.
    connect(monitorBox, &QCheckBox::toggled, this, [this](bool on) { OnMonitorFolder(on); });
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const auto f = filedialog::AskFolderName("Select Folder Name", folderText->text().toStdString()))
            folderText->setText(QString::fromStdString(*f));
    });
    // Load offers the entry chosen at the last Load again (for the run).
    askLoadPath = [this] {
        const auto a = filedialog::AskOpenFile("sqn", kLoadFilter, {}, m_loadFilter);
        if (!a)
            return std::string();
        // A pattern not found in the list gives a negative index, and the earlier choice stays.
        if (const int i = filedialog::FilterIndex(kLoadFilter, a->pattern); i >= 0)
            m_loadFilter = i;
        return a->path;
    };
    askSavePath = [] { return filedialog::AskSaveFileName("sqn", {}, kSaveFilter).value_or(std::string()); };
    Slot() = this;
}

CDlgAcquisAuto::~CDlgAcquisAuto()
{
    // A window destroyed after a newer one has registered must not clear the newer one's entry.
    if (Slot() == this)
        Slot() = nullptr;
}

void CDlgAcquisAuto::OnInitDialog()
{
    folderText->setText(QString::fromStdString(
        Profile().GetString("Tarqo", "MonitoringFolder", folders::DataRoot().string())));
    // The stored display switch is read back just when a sequence file is remembered too.
    const std::string file = Profile().GetString("Tarqo", "SqnFileName", "");
    if (!file.empty()) {
        noDisplay = Profile().GetInt("Tarqo", "SqnNonDisp", 0) != 0;
        noDisplayBox->setChecked(noDisplay);
        monitorBox->setChecked(false);
        LoadSequenceFile(file);
        startButton->setEnabled(false);
    } else {
        // The switch mirrors its box, which opens clear: a switch left on by
        // an earlier opening would save the next run without display while
        // the box says otherwise.
        noDisplay = noDisplayBox->isChecked();
    }
}

void CDlgAcquisAuto::OnClose()
{
    m_timer->stop();
    // Monitoring does not survive a close: the window opens again with the box clear and has to be
    // told to watch.
    monitorBox->setChecked(false);
}

void CDlgAcquisAuto::LoadSequenceFile(const std::string& path)
{
    // The name is shown even if reading fails; the text box then keeps its former sequence.
    fileBox->setText(QString::fromStdString(path));
    std::string t;
    if (ReadSequenceFile(path, t))
        textBox->setPlainText(QString::fromStdString(t));
}

void CDlgAcquisAuto::OnLoad()
{
    const std::string path = askLoadPath ? askLoadPath() : std::string();
    if (path.empty())
        return;
    LoadSequenceFile(path);
    // Needed also when the file could not be read, since the text then does not change and no
    // signal disables the button.
    startButton->setEnabled(false);
    Profile().WriteString("Tarqo", "SqnFileName", path);
}

void CDlgAcquisAuto::OnSave()
{
    const std::string path = askSavePath ? askSavePath() : std::string();
    if (!path.empty())
        WriteSequenceFile(path, textBox->toPlainText().toStdString());
}

void CDlgAcquisAuto::OnTest()
{
    if (!page)
        return;
    // The acquisition window may not exist yet; OnStart passes the switch again once it does.
    if (CDlgAcquis* w = TheAcquisitionWindow())
        w->noDisplay = noDisplay;
    SequenceTest t;
    const bool ok = page->TestSequenceOnPage(SequenceLines(textBox->toPlainText().toStdString()), noDisplay, t);
    // The cardiac check's verdict shows also when it stops the test.
    if (!t.status.empty())
        status->setText(QString::fromStdString(t.status));
    if (!ok)
        return;
    msg::Report("Sequence OK! ");
    startButton->setEnabled(true);
}

// Does not look at the button's state, so a start from the watched folder runs without a prior
// Test.
void CDlgAcquisAuto::OnStart()
{
    if (!page)
        return;
    // Opening comes first, because the window pointer can be null until then.
    page->OpenAcquisitionWindow();
    CDlgAcquis* w = TheAcquisitionWindow();
    if (!w)
        return;
    // The acquisition window keeps its own copy, so a click on the box takes effect there at the
    // next Test or Start.
    w->noDisplay = noDisplay;
    status->setText("AutoExec Start....");
    w->StartSequence(ExpandSequence(SequenceLines(textBox->toPlainText().toStdString())),
                     [this] { ShowSequenceEnd(); });
}

void CDlgAcquisAuto::ShowSequenceEnd()
{
    // The sequence can end after this window was closed, as closing it does not abort the run.
    if (IsOpen())
        status->setText("AutoExec End!");
}

void CDlgAcquisAuto::OnMonitorFolder(bool on)
{
    if (on) {
        // Entries already in the folder must not act, so the current second is the starting mark.
        // Ticked at second 1000, an entry stamped 1000 is passed over and one stamped 1001 acts.
        m_lastSeen = std::chrono::duration_cast<std::chrono::seconds>(
                         std::filesystem::file_time_type::clock::now().time_since_epoch())
                         .count();
        m_timer->start(100);
    } else {
        m_timer->stop();
    }
}

void CDlgAcquisAuto::CheckFolder()
{
    std::error_code ec;
    // A folder typed without a folder of its own lies under the data root.
    const std::filesystem::path folder = folders::TypedPathIn(folderText->text().toStdString(), {});
    // With the error code given, a folder that cannot be opened yields an empty listing, and the
    // next tick tries again.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Every entry acts once (the listing holds no "." and ".."); one
        // that is no readable sequence file (a sub-folder, say) leaves the
        // sequence shown, which starts all the same.
        const std::int64_t t = Seconds(entry.last_write_time(ec));
        if (ec || t <= m_lastSeen)
            continue;
        // The extension is dropped, so AutoExecStart.txt and AutoExecStart.sqn are the same
        // command.
        const std::string title = entry.path().stem().string();
        status->setText(QString::fromStdString(" FileUpdate.." + title));
        // Moves the mark up to this entry; otherwise the next tick, 100 ms later, would act on it
        // again.
        m_lastSeen = t;
        if (title == "AutoExecStart") {
            OnStart();
        } else if (title == "AutoExecAbort") {
            if (CDlgAcquis* w = TheAcquisitionWindow())
                w->OnAbort();
            status->setText("AutoExec Abort!");
        } else {
            // The profile is left alone here, so the remembered file stays the one chosen with
            // Load.
            LoadSequenceFile(entry.path().string());
            OnStart();
        }
    }
}
