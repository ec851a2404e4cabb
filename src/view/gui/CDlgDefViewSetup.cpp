/*
 * Edits the default view settings held in m_setup and reports the outcome to the owner.
 * OnInitDialog copies m_setup into the controls and OnOK copies them back, so until OK all changes
 * live in the controls alone and Cancel leaves m_setup as it was. The seven check boxes are
 * addressed by index, and the constructor, OnInitDialog and OnOK must list them in the same order.
 * The last of them switches the camera gain controls on and off.
 */
#include "view/gui/CDlgDefViewSetup.h"

#include "app/SettingsDialogRules.h"
#include "data/CRmData.h"
#include "platform/gui/DialogButton.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The camera gain controls: labels 1706 to 1711, the six edits, buttons
// 1394 and 1395.
const char* const kGainControls[] = {"1706", "1707", "1708", "1709", "1710", "1711", "1702",
                                     "1703", "1005", "1704", "1705", "1006", "1394", "1395"};
}  // namespace

namespace {
CModelessWindow::Options SetupOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_DEFAULT_VIEW_SETUP_DONE;
    // Tells the owner that the window closed without OK; OnOK sends the same message with 1.
    o.closedW = 0;
    o.sendClosed = true;
    o.keyFilter = false;  // a settings dialog: Return and Escape keep their dialog meaning
    o.needsData = false;
    return o;
}
}  // namespace

// The object names matter here: EnableGainControls finds its controls by them, so an id changed
// here must also change in kGainControls.
CDlgDefViewSetup::CDlgDefViewSetup(CTarqoDoc& doc, QWidget* parent, DefViewSetupLinks links)
    : CModelessWindow(doc, parent, SetupOptions()), m_links(std::move(links))
{
    setWindowTitle("Default view setup");
    const char* checkTexts[] = {"analog-wave-ch1",
                                "analog-wave-ch2",
                                "data-point1",
                                "data-point-2",
                                "default-frame1",
                                "default-frame2",
                                "setting gain of camera A / B"};
    const int checkIds[] = {1263, 1264, 1265, 1266, 1267, 1268, 1701};
    for (int k = 0; k < 7; ++k) {
        m_checks[std::size_t(k)] = new QCheckBox(QString::fromLatin1(checkTexts[k]), this);
        m_checks[std::size_t(k)]->setObjectName(QString::number(checkIds[k]));
        // Fills two columns row by row: k = 3 goes to x = 160, y = 34.
        m_checks[std::size_t(k)]->setGeometry(10 + (k % 2) * 150, 10 + (k / 2) * 24, 145, 22);
    }
    // The gain switch gets a wider place of its own for its longer text, directly above the
    // controls it governs.
    m_checks[6]->setGeometry(10, 106, 260, 22);

    // Returns nothing, because the labels are reached later only by object name.
    auto label = [this](const char* id, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(id));
        l->setGeometry(x, y, 80, 20);
    };
    auto edit = [this](const char* id, int x, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(id));
        e->setGeometry(x, y, 60, 22);
        return e;
    };
    // The camera headings have no object name, so they are not greyed with the gain controls.
    auto* camA = new QLabel("camera A", this);
    camA->setGeometry(20, 134, 120, 20);
    auto* camB = new QLabel("camera B", this);
    camB->setGeometry(194, 134, 120, 20);
    label("1706", "Mon gain", 20, 158);
    m_monA = edit("1702", 100, 156);
    label("1707", "Img gain", 20, 184);
    m_imgA = edit("1703", 100, 182);
    label("1708", "Wave gain", 20, 210);
    m_waveA = edit("1005", 100, 208);
    label("1709", "Mon gain", 194, 158);
    m_monB = edit("1704", 274, 156);
    label("1710", "Img gain", 194, 184);
    m_imgB = edit("1705", 274, 182);
    label("1711", "Wave gain", 194, 210);
    m_waveB = edit("1006", 274, 208);
    auto button = [this](int id, const char* text, QRect r) {
        return dialogs::MakeButton(this, id, text, r);
    };
    QPushButton* copyA = button(1394, "Copy from selected data", QRect(14, 236, 168, 26));
    QPushButton* copyB = button(1395, "Copy from selected data", QRect(188, 236, 168, 26));
    QPushButton* ok = button(1, "OK", QRect(366, 10, 90, 28));
    QPushButton* cancel = button(2, "Cancel", QRect(366, 44, 90, 28));
    QPushButton* help = button(57670, "Help", QRect(366, 78, 90, 28));
    // This covers clicks by the user only, so OnInitDialog has to call EnableGainControls itself
    // after setting the box.
    connect(m_checks[6], &QCheckBox::clicked, this, [this] { EnableGainControls(); });
    connect(copyA, &QPushButton::clicked, this, [this] { CopyFromSelectedData(0); });
    connect(copyB, &QPushButton::clicked, this, [this] { CopyFromSelectedData(1); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_links.help)
            m_links.help();
    });
    setFixedSize(466, 272);
}

void CDlgDefViewSetup::OnInitDialog()
{
    // Same order as m_checks; any nonzero flag shows as checked.
    const std::int16_t flags[] = {
        m_setup.analogWaveCh1, m_setup.analogWaveCh2, m_setup.dataPoint1, m_setup.dataPoint2,
        m_setup.defaultFrame1, m_setup.defaultFrame2, m_setup.useGainAB};
    for (int k = 0; k < 7; ++k) m_checks[std::size_t(k)]->setChecked(flags[k] != 0);
    // Monitor gains pass through their own formatter, matched by the parser in OnOK, while image
    // and wave gains are shown as plain integers.
    m_monA->setText(QString::fromStdString(FormatMonitorGain(m_setup.monGainA)));
    m_imgA->setText(QString::number(m_setup.imgGainA));
    m_waveA->setText(QString::number(m_setup.waveGainA));
    m_monB->setText(QString::fromStdString(FormatMonitorGain(m_setup.monGainB)));
    m_imgB->setText(QString::number(m_setup.imgGainB));
    m_waveB->setText(QString::number(m_setup.waveGainB));
    EnableGainControls();
}

void CDlgDefViewSetup::EnableGainControls()
{
    const bool on = m_checks[6]->isChecked();
    // Looking them up as QWidget lets one loop handle labels, edits and buttons alike. An id
    // without a matching child is skipped.
    for (const char* id : kGainControls)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(id)))
            w->setEnabled(on);
}

// Fills the three gain edits of one camera from the current measurement; any camera number other
// than 0 means B. m_setup does not change until OK. Without the link or a measurement the edits
// stay as they are.
void CDlgDefViewSetup::CopyFromSelectedData(int camera)
{
    CRmData* data = m_links.currentData ? m_links.currentData() : nullptr;
    if (!data)
        return;
    QLineEdit* mon = camera == 0 ? m_monA : m_monB;
    QLineEdit* img = camera == 0 ? m_imgA : m_imgB;
    QLineEdit* wave = camera == 0 ? m_waveA : m_waveB;
    mon->setText(QString::fromStdString(FormatMonitorGain(data->m_info.monitorGain)));
    img->setText(QString::number(data->m_info.imageGain));
    wave->setText(QString::number(data->m_info.waveGain));
}

void CDlgDefViewSetup::OnOK()
{
    // Pointers in the order of m_checks, so a single loop can store all seven flags.
    std::int16_t* flags[] = {&m_setup.analogWaveCh1, &m_setup.analogWaveCh2, &m_setup.dataPoint1,
                             &m_setup.dataPoint2,    &m_setup.defaultFrame1, &m_setup.defaultFrame2,
                             &m_setup.useGainAB};
    for (int k = 0; k < 7; ++k) *flags[k] = m_checks[std::size_t(k)]->isChecked() ? 1 : 0;
    // With the gain switch off the edits are ignored and the gains in m_setup keep their earlier
    // values.
    if (m_checks[6]->isChecked()) {
        // A monitor gain that cannot be parsed leaves the stored one in place. The image and wave
        // gains below are overwritten with whatever their parser returns.
        if (const auto v = ParseMonitorGainTimes10(m_monA->text().toStdString()))
            m_setup.monGainA = *v;
        if (const auto v = ParseMonitorGainTimes10(m_monB->text().toStdString()))
            m_setup.monGainB = *v;
        m_setup.imgGainA = ParseUnsignedGain(m_imgA->text().toStdString());
        m_setup.imgGainB = ParseUnsignedGain(m_imgB->text().toStdString());
        m_setup.waveGainA = ParseUnsignedGain(m_waveA->text().toStdString());
        m_setup.waveGainB = ParseUnsignedGain(m_waveB->text().toStdString());
    }
    // A registered owner gets the message with 1 and destroys the window in answer, so nothing may
    // touch the members after Send. With no owner left to do that, the window destroys itself.
    if (Owner() != view::kNoReceiver && Doc().Hub().IsRegistered(Owner()))
        Doc().Hub().Send(Owner(), {WM_DEFAULT_VIEW_SETUP_DONE, 1, 0, nullptr});
    else
        DestroyWindow();
}
