/*
 * Offers the movie export formats with their options and shows which files each would produce.
 * Format codes tie the parts together: they index the radio buttons and the file labels, and they
 * select which options are enabled. The caller sets name, range and choices before running the
 * dialog, and the first show loads them into the widgets. Clicks then adjust the enabling and, for
 * the header option, the raw file texts. OK gathers the widgets into m_choices, which a caller
 * should take over only after an accepted run.
 */
#include "export/gui/CDlgMultiExport.h"

#include "platform/gui/DialogButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using namespace exporting;

namespace {

// One line of the format list. The code is also the index into m_format and m_fileText, which have
// nine slots, so it must lie between 0 and 8. The ids become object names.
struct FormatRow {
    std::int32_t code;
    int id;
    const char* text;
    int textId;  // 0: no file text
};
// Top to bottom as the dialog shows them.
constexpr FormatRow kRows[] = {
    {EXPORT_FORMAT_MULTI_TIFF_GRAY16, 1259, "Multi TIFF( 16bits-GrayScale)", 0},
    {EXPORT_FORMAT_MULTI_TIFF, 1257, "Multi TIFF", 1016},
    {EXPORT_FORMAT_AVI, 1258, "AVI", 1018},
    {EXPORT_FORMAT_MULTI_BMP, 1123, "Multi BMP", 1019},
    {EXPORT_FORMAT_MULTI_JPG, 1124, "Multi JPG", 1020},
    {EXPORT_FORMAT_SIMPLE_BINARY, 1287, "Simple Binary", 1021},
    {EXPORT_FORMAT_SIMPLE_ASCII, 1288, "Simple Ascii", 1022},
    {EXPORT_FORMAT_SIMPLE_CSV, 1291, "Simple CSV( raw data)", 1023},
};
// The order in which OK looks for the checked format.
constexpr std::int32_t kOkOrder[] = {EXPORT_FORMAT_MULTI_TIFF,      EXPORT_FORMAT_AVI,
                                     EXPORT_FORMAT_MULTI_BMP,       EXPORT_FORMAT_MULTI_JPG,
                                     EXPORT_FORMAT_SIMPLE_BINARY,   EXPORT_FORMAT_SIMPLE_ASCII,
                                     EXPORT_FORMAT_MULTI_TIFF_GRAY16, EXPORT_FORMAT_SIMPLE_CSV};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Sets a file label's text, made from the measurement's name by `make`. Where
// a line is wider than the label, the name gives way in its middle to an
// ellipsis, so that the frame numbers and the file count read whole; the
// whole text is the label's tool tip.
template <typename Make>
void SetFileText(QLabel* label, const std::string& name, Make make)
{
    const QString whole = Q(make(name));
    const QFontMetrics fm(label->font());
    // Width of the longest line in pixels. A carriage return left over from the split is removed
    // so that it does not count.
    auto widest = [&fm](const QString& t) {
        int w = 0;
        for (QString line : t.split('\n')) {
            line.remove('\r');
            w = std::max(w, fm.horizontalAdvance(line));
        }
        return w;
    };
    const int room = label->width();
    // A text that fits gets an empty tool tip, which also clears one set for an earlier, longer
    // text.
    label->setToolTip(widest(whole) > room ? whole : QString());
    QString shown = whole;
    const QString full = Q(name);
    // The name first gives up exactly the overflow: a name of 200 pixels in a line of 260 with
    // room for 190 gets 200 - 70 = 130. That supposes the name occurs once in the line, so the
    // width is measured again and 4 pixels more are taken until it fits. A text that fits from the
    // start skips the loop.
    for (int nameRoom = fm.horizontalAdvance(full) - (widest(whole) - room); widest(shown) > room;
         nameRoom -= 4) {
        const QString elided = fm.elidedText(full, Qt::ElideMiddle, std::max(0, nameRoom));
        shown = Q(make(elided.toStdString()));
        // With no room left for the name, shortening it further gains nothing; the loop ends here
        // even if the fixed part alone is too wide.
        if (nameRoom <= 0)
            break;
    }
    label->setText(shown);
}

}  // namespace

CDlgMultiExport::CDlgMultiExport(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Movie Export");
    m_range = new QLabel(this);
    m_range->setObjectName("1256");
    m_range->setGeometry(10, 8, 400, 34);
    auto* group = new QGroupBox("File Format", this);
    group->setGeometry(8, 46, 404, 470);
    // The eight formats are one exclusive group, the four corners another:
    // left to themselves, radio buttons exclude every radio button under
    // their parent, the corners (inside "File Format") included, so a click
    // could uncheck the checked format or leave two formats checked.
    m_formatGroup = new QButtonGroup(this);
    // The buttons of this group carry the corner index as id, those of the format group the format
    // code.
    m_cornerGroup = new QButtonGroup(this);
    int y = 20;
    for (const FormatRow& row : kRows) {
        auto* radio = new QRadioButton(QString::fromLatin1(row.text), group);
        radio->setObjectName(QString::number(row.id));
        m_formatGroup->addButton(radio, row.code);
        radio->setGeometry(10, y, 200, 22);
        m_format[std::size_t(row.code)] = radio;
        connect(radio, &QRadioButton::clicked, this, [this] { ApplyEnabling(); });
        // A row without a file text leaves its slot in m_fileText null, so SetFileTexts must not
        // be called for that format.
        if (row.textId) {
            auto* t = new QLabel(group);
            t->setObjectName(QString::number(row.textId));
            t->setGeometry(210, y - 4, 190, 34);
            m_fileText[std::size_t(row.code)] = t;
        }
        // y runs through the whole loop: rows with extra controls add their height below, and the
        // next row starts beneath them.
        y += 34;
        if (row.code == EXPORT_FORMAT_AVI) {
            m_speedLabel = new QLabel("Display Speed ", group);
            m_speedLabel->setObjectName("1453");
            m_speedLabel->setGeometry(30, y, 100, 22);
            m_speed = new QComboBox(group);
            m_speed->setObjectName("1452");
            m_speed->setEditable(true);
            m_speed->addItems({"1", "10", "100"});
            m_speed->setGeometry(130, y, 80, 24);
            m_speedUnit = new QLabel("Frame / second", group);
            m_speedUnit->setObjectName("1454");
            m_speedUnit->setGeometry(216, y, 110, 22);
            y += 30;
        }
        if (row.code == EXPORT_FORMAT_MULTI_JPG) {
            m_displayTime = new QCheckBox("display time", group);
            m_displayTime->setObjectName("1299");
            m_displayTime->setGeometry(30, y, 120, 22);
            connect(m_displayTime, &QCheckBox::clicked, this, [this] { ApplyEnabling(); });
            m_position = new QGroupBox("Position", group);
            m_position->setObjectName("1304");
            m_position->setGeometry(150, y - 4, 240, 64);
            const char* corners[] = {"Left-Top", "Left-Bottom", "Right-Top", "Right-Bottom "};
            for (int i = 0; i < 4; ++i) {
                m_corner[std::size_t(i)] = new QRadioButton(QString::fromLatin1(corners[i]), m_position);
                m_corner[std::size_t(i)]->setObjectName(QString::number(1300 + i));
                // Two columns of two, filled downwards: index 1 lies under index 0, and index 2
                // starts the right column at x = 124, y = 18.
                m_corner[std::size_t(i)]->setGeometry(8 + 116 * (i / 2), 18 + 22 * (i % 2), 112, 20);
                m_cornerGroup->addButton(m_corner[std::size_t(i)], i);
            }
            y += 66;
        }
        if (row.code == EXPORT_FORMAT_SIMPLE_ASCII) {
            // Captures y by reference and moves it on, so consecutive calls stack the boxes.
            auto check = [&](int id, const char* text) {
                auto* c = new QCheckBox(QString::fromLatin1(text), group);
                c->setObjectName(QString::number(id));
                c->setGeometry(30, y, 360, 22);
                y += 24;
                return c;
            };
            m_channel1 = check(1289, "Insert 1ch analog input data at (0,0) pixel .");
            m_channel2 = check(1290, "Insert 2ch analog input data at (0,1) pixel .");
            m_header = check(1293, "Insert header information.");
            // The choice is stored before the refresh because the texts are made from m_choices,
            // not from the box. A cancelled dialog can thus hold a changed insertHeader.
            connect(m_header, &QCheckBox::clicked, this, [this] {
                m_choices.insertHeader = m_header->isChecked() ? 1 : 0;
                RefreshRawTexts();
            });
        }
    }
    auto* ok = dialogs::MakeButton(this, 1, "OK", QRect(110, 526, 90, 28));
    auto* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(220, 526, 90, 28));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(420, 566);
}

void CDlgMultiExport::showEvent(QShowEvent* event)
{
    // Filling waits for the first show because the caller sets the members after construction; a
    // repeated show keeps the user's changes.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgMultiExport::RefreshRawTexts()
{
    // These two texts are rebuilt when the header option changes; the other labels are set once in
    // OnInitDialog.
    SetFileTexts({{EXPORT_FORMAT_SIMPLE_BINARY, &MovieExportTexts::binary},
                  {EXPORT_FORMAT_SIMPLE_ASCII, &MovieExportTexts::ascii}});
}

void CDlgMultiExport::SetFileTexts(std::initializer_list<FileTextField> fields)
{
    // Makes the full set of texts for a given name, from which the member pointer picks one. The
    // name is a parameter because SetFileText tries shortened versions of it while range and step
    // stay the same.
    auto texts = [this](const std::string& name) {
        return MakeMovieExportTexts(name, m_startFrame, m_endFrame, m_frameStep, m_choices.insertHeader == 1);
    };
    for (const FileTextField& f : fields)
        SetFileText(m_fileText[std::size_t(f.format)], m_name,
                    [&](const std::string& n) { return texts(n).*f.text; });
}

void CDlgMultiExport::OnInitDialog()
{
    m_initialised = true;
    const MovieExportTexts t =
        MakeMovieExportTexts(m_name, m_startFrame, m_endFrame, m_frameStep, m_choices.insertHeader == 1);
    m_range->setText(Q(t.range));
    SetFileTexts({{EXPORT_FORMAT_MULTI_TIFF, &MovieExportTexts::tiff},
                  {EXPORT_FORMAT_AVI, &MovieExportTexts::avi},
                  {EXPORT_FORMAT_MULTI_BMP, &MovieExportTexts::bmp},
                  {EXPORT_FORMAT_MULTI_JPG, &MovieExportTexts::jpg},
                  {EXPORT_FORMAT_SIMPLE_CSV, &MovieExportTexts::csv}});
    RefreshRawTexts();
    // A remembered code outside 1 to 8 would miss the buttons, so none is checked; ApplyEnabling
    // then changes nothing and OK falls back to multi TIFF.
    if (m_choices.format >= 1 && m_choices.format <= 8)
        m_format[std::size_t(m_choices.format)]->setChecked(true);
    // Must precede ApplyEnabling, which reads this box to decide about the corners. setChecked
    // emits no clicked signal, hence the explicit call.
    m_displayTime->setChecked(m_choices.displayTime == 1);
    ApplyEnabling();
    m_channel1->setChecked(m_choices.insertChannel1 == 1);
    m_channel2->setChecked(m_choices.insertChannel2 == 1);
    m_header->setChecked(m_choices.insertHeader == 1);
    if (m_choices.textCorner >= 0 && m_choices.textCorner <= 3)
        m_corner[std::size_t(m_choices.textCorner)]->setChecked(true);
    m_speed->setEditText(QString::number(m_choices.displaySpeed));
}

std::int32_t CDlgMultiExport::CheckedFormat() const
{
    // The format group is exclusive, so at most one button matches; 0 tells that none is checked.
    for (std::int32_t code : kOkOrder)
        if (m_format[std::size_t(code)]->isChecked())
            return code;
    return 0;
}

void CDlgMultiExport::ApplyEnabling()
{
    const std::int32_t format = CheckedFormat();
    if (format == 0)
        return;  // nothing checked: the controls stay as they are
    // The corners depend on the format and on the time box together, which is why clicks on either
    // run this method.
    const MovieExportEnabling e = MovieExportEnablingFor(format, m_displayTime->isChecked());
    m_channel1->setEnabled(e.analog);
    m_channel2->setEnabled(e.analog);
    m_header->setEnabled(e.header);
    m_speedLabel->setEnabled(e.speed);
    m_speed->setEnabled(e.speed);
    m_speedUnit->setEnabled(e.speed);
    m_displayTime->setEnabled(e.displayTime);
    m_position->setEnabled(e.position);
    for (QRadioButton* r : m_corner)
        r->setEnabled(e.position);
}

void CDlgMultiExport::OnOK()
{
    // Disabled controls are read as well, so options of another format survive: a ticked header
    // stays remembered when AVI is exported.
    const std::int32_t format = CheckedFormat();
    m_choices.format = format == 0 ? EXPORT_FORMAT_MULTI_TIFF : format;
    m_choices.insertChannel1 = m_channel1->isChecked() ? 1 : 0;
    m_choices.insertChannel2 = m_channel2->isChecked() ? 1 : 0;
    m_choices.insertHeader = m_header->isChecked() ? 1 : 0;
    m_choices.displayTime = m_displayTime->isChecked() ? 1 : 0;
    // Without a checked corner the former one is kept.
    for (int i = 0; i < 4; ++i)
        if (m_corner[std::size_t(i)]->isChecked()) {
            m_choices.textCorner = i;
            break;
        }
    m_choices.displaySpeed = ParseDisplaySpeed(m_speed->currentText().toStdString());
    accept();
}
