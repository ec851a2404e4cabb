/*
 * Tests the layout dialog for importing analog waves from CSV: where its opening values come from,
 * how OK checks them and where they end up. The caller sets the target and default members before
 * show(), which fills the fields from them or from the "ImportWave" section of the profile. OK
 * checks the fields one after another, stops at the first error with one message, and on success
 * fills the result members and the profile.
 */
#include "data/gui/CDlgImportAnaWave.h"

#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(CDlgImportAnaWaveTest, DefaultsWithoutAProfileSection)
{
    testenv::ScopedDataRoot root;
    auto profile = platform::Profile::AtFile(root.Root() / "p.ini");
    CDlgImportAnaWave dlg(nullptr, &profile);
    // These members must be set before show(): the expected labels and edit texts are made from
    // them, 0.5 becoming "0.50".
    dlg.m_targetSamplingTime = 0.5;
    dlg.m_targetFrameCount = 2000;
    dlg.m_defaultChannelCount = 2;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Analog wave data to be import from CSV file");
    EXPECT_EQ(dlg.findChild<QLabel*>("1651")->text(), "0.50");
    EXPECT_EQ(dlg.findChild<QLabel*>("1652")->text(), "2000");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1653")->text(), "0.50");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1005")->text(), "2000");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1654")->currentText(), "2");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1655")->currentText(), "3");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1656")->currentText(), "1");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1654")->count(), 4);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1654")->itemText(0), " 1");
    // The labels of the file's layout, word for word.
    QStringList labels;
    for (const QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
    for (const char* text : {"Frame size", "Channnel num(column num) ", "Read for Start Row", "Start Column"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text << " in " << labels.join('|').toStdString();
}

TEST(CDlgImportAnaWaveTest, ChecksInOrderThenStoresInTheProfile)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    auto profile = platform::Profile::AtFile(root.Root() / "p.ini");
    CDlgImportAnaWave dlg(nullptr, &profile);
    dlg.m_targetSamplingTime = 1;
    dlg.m_targetFrameCount = 10;
    dlg.m_defaultChannelCount = 1;
    dlg.show();
    auto* sampling = dlg.findChild<QLineEdit*>("1653");
    auto* frames = dlg.findChild<QLineEdit*>("1005");
    auto* channels = dlg.findChild<QComboBox*>("1654");
    auto* line = dlg.findChild<QComboBox*>("1655");
    auto* column = dlg.findChild<QComboBox*>("1656");
    auto* ok = dlg.findChild<QPushButton*>("1");

    struct Step {
        QWidget* field;
        const char* bad;
        const char* good;
        const char* message;
    };
    // A row's "good" text only has to end that row's turn; it may be the next bad text of the same
    // field. The sampling edit thus goes from "-1" to "0" to "inf" before it settles on "0.25".
    const Step steps[] = {
        {sampling, "x", "-1", "EROR: sampling time error!"},
        {sampling, "-1", "0", "EROR: sampling time error!"},
        {sampling, "0", "inf", "EROR: sampling time error!"},
        {sampling, "inf", "0.25", "EROR: sampling time error!"},
        {frames, "-3", "16777217", "EROR: frame size error!"},
        {frames, "16777217", "500", "EROR: frame size error!"},
        {channels, "two", "0", "EROR: Channel num error!"},
        {channels, "0", "257", "EROR: Channel num error!"},
        {channels, "257", "3", "EROR: Channel num error!"},
        {line, "", "5", "EROR: Start Line error!"},
        {column, "1.5", "2", "EROR: Start Column error!"},
    };
    // The cast to QLineEdit gives null for a combo box, which then gets the text through
    // setEditText, since texts such as "257" need not be list items.
    auto set = [](QWidget* w, const char* text) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        else
            qobject_cast<QComboBox*>(w)->setEditText(text);
    };
    // Rows of one field overwrite each other here, so at the first click the sampling edit holds
    // "inf", the frame edit "16777217" and the channel box "257".
    for (const Step& s : steps) set(s.field, s.bad);
    for (const Step& s : steps) {
        messages.Clear();
        ok->click();
        // One message, although later fields still hold bad texts, shows that the checks stop at
        // the first error. The assertion also guards the index below.
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0], s.message);
        EXPECT_TRUE(dlg.isVisible());
        set(s.field, s.good);
    }
    messages.Clear();
    ok->click();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dlg.m_samplingTime, 0.25);
    EXPECT_EQ(dlg.m_frameCount, 500);
    EXPECT_EQ(dlg.m_channelCount, 3);
    EXPECT_EQ(dlg.m_startLine, 5);
    EXPECT_EQ(dlg.m_startColumn, 2);
    // The sampling time is read back as text because it has a fraction; the other entries are
    // integers.
    EXPECT_EQ(profile.GetString("ImportWave", "Sampling", ""), "0.25");
    EXPECT_EQ(profile.GetInt("ImportWave", "FrmNum", 0), 500);
    EXPECT_EQ(profile.GetInt("ImportWave", "ChNum", 0), 3);
    EXPECT_EQ(profile.GetInt("ImportWave", "StartLine", 0), 5);
    EXPECT_EQ(profile.GetInt("ImportWave", "StartColum", 0), 2);

    // The next opening shows the stored layout.
    CDlgImportAnaWave again(nullptr, &profile);
    // With no stored section this 9 would be the edit's opening value; the stored 0.25 wins over
    // it.
    again.m_targetSamplingTime = 9;
    again.show();
    EXPECT_EQ(again.findChild<QLineEdit*>("1653")->text(), "0.25");
    EXPECT_EQ(again.findChild<QComboBox*>("1655")->currentText(), "5");
}

TEST(CDlgImportAnaWaveTest, UnsignedNumbers)
{
    // Starting at -1 shows that the parser really writes the 12.
    std::int32_t v = -1;
    EXPECT_TRUE(CDlgImportAnaWave::ParseUnsigned(" 12 ", v));
    EXPECT_EQ(v, 12);
    // Spaces around digits are allowed, but spaces alone, either sign or a trailing letter are
    // not. The last text is above 2147483647, the largest std::int32_t.
    for (const char* bad : {"", " ", "-1", "+1", "1x", "99999999999"})
        EXPECT_FALSE(CDlgImportAnaWave::ParseUnsigned(bad, v)) << bad;
}

}  // namespace
