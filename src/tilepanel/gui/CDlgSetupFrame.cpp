/*
 * Edits the setups of three modes, one at a time, through one shared set of controls. The dialog
 * works on its own copy: ShowModeSetup fills the controls from one entry, and ReadModeSetup, run
 * by OnApply, takes them back before the owner is called. The radio buttons write their choice
 * into the copy at once, and the CSV operations work on the copy too.
 */
#include "tilepanel/gui/CDlgSetupFrame.h"

#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"
#include "tilepanel/gui/CTovrelleView.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const kFrameListFilter = "csv Files(*.csv)|*.csv";
}  // namespace

// The mode indexes both the setups and the mode box, so it is held to 0 to 2; a 3 becomes 2.
CDlgSetupFrame::CDlgSetupFrame(CTovrelleView* owner, const TileFrameSetups& setups, int mode,
                               std::string dataPath, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_owner(owner),
      m_setups(setups),
      m_mode(std::clamp(mode, 0, 2)),
      m_dataPath(std::move(dataPath))
{
    setWindowTitle(QString("Select Frame (%1)").arg(title));
    m_modeBox = new QComboBox(this);
    m_modeBox->addItems({"Large size Image", "Small size Image", " 3D Image"});
    m_series = new QRadioButton("Series Setup", this);
    m_free = new QRadioButton("Free Setup", this);
    m_start = new QLineEdit(this);
    m_step = new QLineEdit(this);
    m_list = new QPlainTextEdit(this);
    m_startLabel = new QLabel("Start Frame No.", this);
    m_stepLabel = new QLabel("Frame Step num", this);
    m_listLabel = new QLabel("Please input Frame No.", this);
    // No default button: Return in an edit presses nothing.
    auto* apply = dialogs::MakeButton(this, 1009, "Apply");
    auto* close = dialogs::MakeButton(this, 1010, "Close");
    auto* save = dialogs::MakeButton(this, 1012, "Save CSV");
    auto* load = dialogs::MakeButton(this, 1013, "Load CSV");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("View Mode", this), 0, 0);
    grid->addWidget(m_modeBox, 0, 1);
    grid->addWidget(m_series, 1, 0);
    grid->addWidget(m_startLabel, 2, 0);
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(m_stepLabel, 3, 0);
    grid->addWidget(m_step, 3, 1);
    grid->addWidget(m_free, 4, 0);
    grid->addWidget(m_listLabel, 5, 0, 1, 2);
    grid->addWidget(m_list, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {apply, save, load, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_modeBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        // Must come before ShowModeSetup, because EnableSetupControls reads the series flag
        // through m_mode.
        m_mode = i;
        ShowModeSetup(i);
    });
    // setChecked does not send clicked, so filling the controls in ShowModeSetup does not write
    // back into the copy.
    connect(m_series, &QRadioButton::clicked, this, [this] {
        m_setups[std::size_t(m_mode)].series = 1;
        EnableSetupControls();
    });
    connect(m_free, &QRadioButton::clicked, this, [this] {
        m_setups[std::size_t(m_mode)].series = 0;
        EnableSetupControls();
    });
    connect(apply, &QPushButton::clicked, this, &CDlgSetupFrame::OnApply);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(save, &QPushButton::clicked, this, &CDlgSetupFrame::OnSaveCsv);
    connect(load, &QPushButton::clicked, this, &CDlgSetupFrame::OnLoadCsv);

    // Adding the entries already selected 0, so setting 0 again would send no signal. The explicit
    // call below fills the controls, and the block avoids filling them twice for other modes.
    const QSignalBlocker block(m_modeBox);
    m_modeBox->setCurrentIndex(m_mode);
    ShowModeSetup(m_mode);
}

void CDlgSetupFrame::ShowModeSetup(int mode)
{
    const TileFrameSetup& s = m_setups[std::size_t(mode)];
    m_series->setChecked(s.series == 1);
    m_free->setChecked(s.series != 1);
    m_start->setText(QString::number(s.start));
    m_step->setText(QString::number(s.step));
    m_list->setPlainText(QString::fromStdString(FormatFreeListText(s.list)));
    EnableSetupControls();
}

void CDlgSetupFrame::EnableSetupControls()
{
    // Read from the stored setup, not from the radio buttons, so callers store the choice first.
    const bool series = m_setups[std::size_t(m_mode)].series != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_startLabel, m_stepLabel, m_start, m_step})
        w->setEnabled(series);
    m_listLabel->setEnabled(!series);
    m_list->setEnabled(!series);
}

void CDlgSetupFrame::ReadModeSetup()
{
    TileFrameSetup& s = m_setups[std::size_t(m_mode)];
    s.series = m_series->isChecked() ? 1 : 0;
    int v = 0;
    // Text that does not parse leaves the stored number as it was.
    if (ParseSignedNumber(m_start->text().toStdString(), v))
        s.start = v;
    if (ParseSignedNumber(m_step->text().toStdString(), v))
        s.step = v;
    // The edit's own line ends are LF; the list reads CR and LF alike.
    s.list = ParseFreeListText(m_list->toPlainText().toStdString());
}

void CDlgSetupFrame::OnApply()
{
    // The owner gets no arguments, so the controls must be in the copy before it is called.
    ReadModeSetup();
    if (m_owner)
        m_owner->OnApplyFrameSetup();
}

bool CDlgSetupFrame::SaveCsvTo(const std::string& path)
{
    if (!TileFrameListFile::Write(path, m_setups)) {
        msg::Report("Error:can not file open! " + path);
        return false;
    }
    return true;
}

bool CDlgSetupFrame::LoadCsvFrom(const std::string& path)
{
    if (!TileFrameListFile::Read(path, m_setups)) {
        msg::Report("Error:can not file open! " + path);
        return false;
    }
    // The controls still show the old values; without the refill the next Apply would write them
    // over the loaded ones.
    ShowModeSetup(m_mode);
    return true;
}

void CDlgSetupFrame::OnSaveCsv()
{
    // Cancelling gives no path and nothing happens; a failed write is reported by SaveCsvTo
    // itself.
    if (const auto path = filedialog::AskSaveFileName("csv", TileFrameListFile::ProposedName(m_dataPath),
                                                      kFrameListFilter))
        SaveCsvTo(*path);
}

void CDlgSetupFrame::OnLoadCsv()
{
    // The open dialog takes the filter before the proposed name, the save dialog after it.
    if (const auto path = filedialog::AskOpenFileName("csv", kFrameListFilter,
                                                      TileFrameListFile::ProposedName(m_dataPath)))
        LoadCsvFrom(*path);
}

void CDlgSetupFrame::closeEvent(QCloseEvent* e)
{
    // The base closeEvent is not called: it would call reject(), which leads back to close().
    e->accept();
    if (m_owner)
        m_owner->OnFrameSetupClosed();
}

// Escape ends up here; the base reject() would hide the dialog without a closeEvent, and the owner
// would not hear of it.
void CDlgSetupFrame::reject() { close(); }
