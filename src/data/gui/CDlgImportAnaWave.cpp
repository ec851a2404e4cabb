/*
 * Builds a fixed-size form that asks for the column layout of a CSV file and hands it back in
 * plain members. The first show fills the fields from the profile, with the caller's target values
 * as defaults, so those must be set before the dialog is shown. OK parses the field texts, stops
 * at the first bad one, and otherwise copies the results, writes them to the profile and closes.
 * The next dialog on the same profile then starts from the last accepted layout.
 */
#include "data/gui/CDlgImportAnaWave.h"

#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace {
// OnInitDialog and OnOK must agree on this section and on the key spellings, "StartColum"
// included, or a stored layout is no longer found.
constexpr const char* kSection = "ImportWave";
}

// The widgets are children of the dialog and are deleted with it, so the stored widget pointers
// need no delete of their own.
CDlgImportAnaWave::CDlgImportAnaWave(QWidget* parent, platform::Profile* profile)
    : QDialog(parent), m_profile(profile)
{
    setWindowTitle("Analog wave data to be import from CSV file");
    auto label = [this](const char* text, int x, int y, int w) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    label("Target sampling time (ms)", 10, 10, 170);
    m_targetTime = label("", 190, 10, 100);
    m_targetTime->setObjectName("1651");
    label("Target frame number", 10, 34, 170);
    m_targetFrames = label("", 190, 34, 100);
    m_targetFrames->setObjectName("1652");

    label("Sampling time of the file (ms)", 10, 70, 180);
    m_sampling = new QLineEdit(this);
    m_sampling->setObjectName("1653");
    m_sampling->setGeometry(190, 68, 100, 24);
    label("Frame size", 10, 100, 170);
    m_frames = new QLineEdit(this);
    m_frames->setObjectName("1005");
    m_frames->setGeometry(190, 98, 100, 24);
    auto combo = [this](const char* id, int y) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(id));
        // The four entries are only suggestions: any text can be typed, and OnOK reads the edit
        // text, not the selected index. The leading blank of an entry is stripped by
        // ParseUnsigned.
        c->setEditable(true);
        c->addItems({" 1", " 2", " 3", " 4"});
        c->setGeometry(190, y, 100, 24);
        return c;
    };
    label("Channnel num(column num) ", 10, 130, 170);
    m_channels = combo("1654", 128);
    label("Read for Start Row", 10, 160, 170);
    m_startLineBox = combo("1655", 158);
    label("Start Column", 10, 190, 170);
    m_startColumnBox = combo("1656", 188);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(60, 226, 90, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(160, 226, 90, 28);
    // OK goes through OnOK rather than straight to accept(), so that a refused field can keep the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(310, 266);
}

CDlgImportAnaWave::~CDlgImportAnaWave()
{
    // Only the profile made by Profile() is owned; one passed to the constructor stays with the
    // caller.
    delete m_ownProfile;
}

platform::Profile& CDlgImportAnaWave::Profile()
{
    if (m_profile)
        return *m_profile;
    // Created on first use and kept, so that loading and storing work on the same object.
    if (!m_ownProfile)
        m_ownProfile = new platform::Profile("Falvora");
    return *m_ownProfile;
}

void CDlgImportAnaWave::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; the flag keeps a later show from overwriting what the
    // user has typed.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgImportAnaWave::OnInitDialog()
{
    m_initialised = true;
    // The rounded text is also the default of the sampling field: a target of 0.5 gives "0.50" in
    // both places.
    const std::string target = text::FormatC("%.2f", m_targetSamplingTime);
    m_targetTime->setText(QString::fromStdString(target));
    m_targetFrames->setText(QString::number(m_targetFrameCount));
    platform::Profile& p = Profile();
    m_sampling->setText(QString::fromStdString(p.GetString(kSection, "Sampling", target)));
    m_frames->setText(QString::number(p.GetInt(kSection, "FrmNum", m_targetFrameCount)));
    m_channels->setEditText(QString::number(p.GetInt(kSection, "ChNum", m_defaultChannelCount)));
    m_startLineBox->setEditText(QString::number(p.GetInt(kSection, "StartLine", 3)));
    m_startColumnBox->setEditText(QString::number(p.GetInt(kSection, "StartColum", 1)));
}

bool CDlgImportAnaWave::ParseUnsigned(const std::string& text, std::int32_t& value)
{
    // Strips blanks and tabs from both ends, so " 3" gives 3, while "3 4", "+3" and "-3" fail on a
    // character that is no digit. On failure the caller's value is left untouched.
    std::size_t k = 0, n = text.size();
    while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
    while (n > k && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (k == n)
        return false;
    std::int64_t v = 0;
    for (; k < n; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        v = v * 10 + (text[k] - '0');
        // Testing after each digit keeps the 64-bit v from overflowing however long the text is:
        // 2147483647 passes, 2147483648 is refused at its last digit.
        if (v > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    value = std::int32_t(v);
    return true;
}

void CDlgImportAnaWave::OnOK()
{
    const std::string samplingText = m_sampling->text().toStdString();
    const auto sampling = text::ParseDoubleC(samplingText);
    // The import reads these values from the user's file layout: a sampling
    // time that is not a positive number, more rows than 2^24 or more than 256
    // channels cannot describe analog channels of a measurement.
    if (!sampling || !std::isfinite(*sampling) || !(float(*sampling) > 0)) {
        msg::Report("EROR: sampling time error!");
        return;
    }
    std::int32_t frames = 0, channels = 0, line = 0, column = 0;
    // A frame size of 0 passes here, unlike a channel number of 0 below.
    if (!ParseUnsigned(m_frames->text().toStdString(), frames) || frames > (1 << 24)) {
        msg::Report("EROR: frame size error!");
        return;
    }
    if (!ParseUnsigned(m_channels->currentText().toStdString(), channels) || channels == 0 ||
        channels > 256) {
        msg::Report("EROR: Channel num error!");
        return;
    }
    if (!ParseUnsigned(m_startLineBox->currentText().toStdString(), line)) {
        msg::Report("EROR: Start Line error!");
        return;
    }
    if (!ParseUnsigned(m_startColumnBox->currentText().toStdString(), column)) {
        msg::Report("EROR: Start Column error!");
        return;
    }
    // The results are set only now that all five fields have passed, so a refusal changes neither
    // the members nor the profile. The time is narrowed to float precision: 0.1 becomes about
    // 0.1000000015.
    m_samplingTime = double(float(*sampling));
    m_frameCount = frames;
    m_channelCount = channels;
    m_startLine = line;
    m_startColumn = column;
    platform::Profile& p = Profile();
    // Stores the text as typed, not the narrowed number, so the field shows the same digits next
    // time.
    p.WriteString(kSection, "Sampling", samplingText);
    p.WriteInt(kSection, "FrmNum", frames);
    p.WriteInt(kSection, "ChNum", channels);
    p.WriteInt(kSection, "StartLine", line);
    p.WriteInt(kSection, "StartColum", column);
    accept();
}
