// The movie export chooser: texts, enabling rule, results.
#include "export/gui/CDlgMultiExport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace exporting;

namespace {

// Finds a control by its numeric id, which the dialog stores as the Qt object name in decimal. The
// type must match too: asking for a QLabel under a button's id finds nothing, and the failure then
// prints the id.
template <typename T>
T* Child(QWidget& w, int id)
{
    T* c = w.findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Shows the dialog on a fixed range, frames 0 to 9 in steps of 3, with the given choices. The
// inputs are set before show(), so the tests look at controls that had them from the start. The
// choices are copied in; results are read back from dlg.m_choices.
struct Opened {
    CDlgMultiExport dlg;
    explicit Opened(const MovieExportChoices& choices)
    {
        dlg.m_name = "heart";
        dlg.m_startFrame = 0, dlg.m_endFrame = 9, dlg.m_frameStep = 3;
        dlg.m_choices = choices;
        dlg.show();
    }
    // Looking up a plain QWidget lets one helper serve every kind of control. Qt also reports a
    // control as disabled when a parent, such as its group box, is.
    bool Enabled(int id) { return Child<QWidget>(dlg, id)->isEnabled(); }
};

}  // namespace

TEST(CDlgMultiExportTest, TextsOfTheRange)
{
    MovieExportChoices c;
    c.format = EXPORT_FORMAT_SIMPLE_BINARY;
    c.insertHeader = 1;
    Opened o(c);
    EXPECT_EQ(Child<QLabel>(o.dlg, 1256)->text(), "heart\r\nFrame No.=0 - 9, Step =3");
    // Steps of 3 from 0 to 9 give frames 0, 3, 6 and 9, hence 4 files; the label names only the
    // first and the last.
    EXPECT_EQ(Child<QLabel>(o.dlg, 1019)->text(), "heart-00000frm.bmp - \r\nheart-00009frm.bmp(4 file )");
    EXPECT_EQ(Child<QLabel>(o.dlg, 1021)->text(), "heart.dhb (1 file )");
    Child<QCheckBox>(o.dlg, 1293)->click();  // header off
    EXPECT_EQ(Child<QLabel>(o.dlg, 1021)->text(), "heart.dnb (1 file )");
    EXPECT_EQ(Child<QLabel>(o.dlg, 1022)->text(), "heart.dna (1 file )");
    EXPECT_EQ(Child<QComboBox>(o.dlg, 1452)->currentText(), "10");
    EXPECT_TRUE(Child<QRadioButton>(o.dlg, 1287)->isChecked());
}

TEST(CDlgMultiExportTest, EnablingFollowsTheFormat)
{
    MovieExportChoices c;
    c.format = EXPORT_FORMAT_AVI;
    c.displayTime = 1;
    Opened o(c);
    EXPECT_TRUE(o.Enabled(1452));
    EXPECT_TRUE(o.Enabled(1300));
    EXPECT_FALSE(o.Enabled(1289));
    // click() toggles the box and emits the signals of a user's click, so the dependent controls
    // update at once.
    Child<QCheckBox>(o.dlg, 1299)->click();  // display time off: no position
    EXPECT_FALSE(o.Enabled(1300));
    // Back on, so that the stored displayTime checked after OK is 1 although the box is disabled
    // by then.
    Child<QCheckBox>(o.dlg, 1299)->click();
    Child<QRadioButton>(o.dlg, 1287)->click();  // Simple Binary
    EXPECT_FALSE(o.Enabled(1452));
    EXPECT_TRUE(o.Enabled(1289));
    EXPECT_TRUE(o.Enabled(1293));
    EXPECT_FALSE(o.Enabled(1299));
    EXPECT_FALSE(o.Enabled(1304));
    Child<QPushButton>(o.dlg, 1)->click();
    EXPECT_EQ(o.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(o.dlg.m_choices.format, EXPORT_FORMAT_SIMPLE_BINARY);
    EXPECT_EQ(o.dlg.m_choices.displayTime, 1);  // a disabled box still reports its state
}

TEST(CDlgMultiExportTest, SpeedCornerAndCancel)
{
    // The typed speed is read as a leading number: blanks before it and text after it are ignored,
    // so " 7 fps" gives 7, and text without a number gives 0.
    struct Case {
        const char* typed;
        std::uint32_t speed;
    } cases[] = {{"25", 25}, {"x", 0}, {" 7 fps", 7}};
    for (const Case& k : cases) {
        Opened o(MovieExportChoices{});
        Child<QRadioButton>(o.dlg, 1258)->click();
        Child<QComboBox>(o.dlg, 1452)->setEditText(k.typed);
        Child<QRadioButton>(o.dlg, 1303)->setChecked(true);
        Child<QPushButton>(o.dlg, 1)->click();
        EXPECT_EQ(o.dlg.m_choices.displaySpeed, k.speed) << k.typed;
        EXPECT_EQ(o.dlg.m_choices.textCorner, 3);
    }
    MovieExportChoices kept;
    kept.format = EXPORT_FORMAT_SIMPLE_CSV;
    Opened o(kept);
    Child<QRadioButton>(o.dlg, 1258)->click();
    // Button 2 rejects the dialog, as button 1 accepts it.
    Child<QPushButton>(o.dlg, 2)->click();
    EXPECT_EQ(o.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(kept.format, EXPORT_FORMAT_SIMPLE_CSV);  // the caller keeps its choices
}

// A long measurement name gives way in its middle so that each file label's
// frame numbers and file count read whole within the label; the whole text
// is its tool tip. A short name shows whole.
TEST(CDlgMultiExportTest, LongNamesGiveWayToTheFrameNumbers)
{
    CDlgMultiExport dlg;
    dlg.m_name = "alternansDiscordantRecordingOfTheLeftVentricle";
    // Frames 0 to 998 in steps of 1 make 999 files, the count each sequence label must still show
    // in full.
    dlg.m_startFrame = 0, dlg.m_endFrame = 998, dlg.m_frameStep = 1;
    dlg.m_choices = MovieExportChoices{};
    dlg.show();
    struct Case {
        int id;
        const char* lastLine;
    };
    // The two picture sequences have a line for the first file and one for the last; the
    // single-file formats have one line. Only the end of the last line is compared, since where
    // the name is cut depends on the font.
    for (const Case c : {Case{1019, "-00998frm.bmp(999 file )"}, Case{1020, "-00998frm.jpg(999 file )"},
                         Case{1016, ".tif (1 file )"}, Case{1023, ".csv (1 file )"}}) {
        QLabel* label = Child<QLabel>(dlg, c.id);
        // Each line is measured by itself, because the label's width limits a line and not the
        // joined text.
        const QStringList lines = label->text().split("\r\n");
        const QFontMetrics fm(label->font());
        for (const QString& line : lines) {
            EXPECT_LE(fm.horizontalAdvance(line), label->width()) << line.toStdString();
            // The name keeps its start and its end around the ellipsis.
            EXPECT_TRUE(line.startsWith("al")) << line.toStdString();
            // Qt's eliding writes the single ellipsis character, or three dots when the font lacks
            // it.
            EXPECT_TRUE(line.contains(QChar(0x2026)) || line.contains("...")) << line.toStdString();
        }
        EXPECT_TRUE(lines.back().endsWith(c.lastLine)) << lines.back().toStdString();
        // In the tool tip the uncut name must run straight into the same ending.
        EXPECT_TRUE(label->toolTip().contains(QString::fromStdString(dlg.m_name) + c.lastLine))
            << label->toolTip().toStdString();
    }
    CDlgMultiExport shortName;
    shortName.m_name = "heart";
    shortName.m_startFrame = 0, shortName.m_endFrame = 998, shortName.m_frameStep = 1;
    shortName.show();
    EXPECT_EQ(Child<QLabel>(shortName, 1019)->text(), "heart-00000frm.bmp - \r\nheart-00998frm.bmp(999 file )");
    // An empty tool tip shows that nothing was shortened.
    EXPECT_TRUE(Child<QLabel>(shortName, 1019)->toolTip().isEmpty());
}
