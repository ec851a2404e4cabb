/*
 * Drives the default view setup window as a user would, finding its controls by object name and
 * comparing the record in m_setup before and after. The record is filled before Create, which
 * loads it into the controls, and clicking OK writes the controls back. Each ending posts
 * WM_DEFAULT_VIEW_SETUP_DONE to the owner, with 1 for OK and 0 for any other close. The window
 * then stays open until DestroyWindow, which sends no message itself, so a test must call it
 * before the next Create.
 */
#include "view/gui/CDlgDefViewSetup.h"

#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/gui/EditorTestData.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Without an argument currentData is an empty std::function. Calling that would throw, so the copy
// buttons have to test it first.
DefViewSetupLinks Links(std::function<CRmData*()> current = {})
{
    DefViewSetupLinks l;
    l.currentData = std::move(current);
    return l;
}

// The w values of the done messages the owner received.
std::vector<int> Done(const editortest::OwnerProbe& owner)
{
    std::vector<int> w;
    for (const auto& m : owner.messages)
        if (m.message == WM_DEFAULT_VIEW_SETUP_DONE)
            w.push_back(int(m.wParam));
    return w;
}

// The id is the Qt object name. findChild returns null unless both name and widget type match, and
// callers use the result unchecked.
QLineEdit* Edit(CDlgDefViewSetup& d, const char* id)
{
    return d.findChild<QLineEdit*>(id);
}
QCheckBox* Check(CDlgDefViewSetup& d, const char* id)
{
    return d.findChild<QCheckBox*>(id);
}

TEST(CDlgDefViewSetupTest, ShowsAndTakesTheSetup)
{
    CTarqoDoc doc;
    editortest::OwnerProbe owner(doc);
    CRmData current;
    // Three distinct values, so a copy into the wrong field shows up.
    current.m_info.monitorGain = 37;
    current.m_info.imageGain = 41;
    current.m_info.waveGain = 43;
    CDlgDefViewSetup dlg(doc, nullptr, Links([&] { return &current; }));
    dlg.SetOwner(owner.Id());
    dlg.m_setup.analogWaveCh2 = 1;
    dlg.m_setup.defaultFrame1 = 1;
    dlg.m_setup.useGainAB = 0;
    // Monitor gains are stored in tenths and shown as decimals, so 25 appears as "2.5". Image and
    // wave gains are whole numbers, so 7 appears as "7".
    dlg.m_setup.monGainA = 25;
    dlg.m_setup.imgGainB = 7;
    ASSERT_TRUE(dlg.Create());
    // A second Create on an open window is refused.
    EXPECT_FALSE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Default view setup");
    EXPECT_FALSE(Check(dlg, "1263")->isChecked());
    EXPECT_TRUE(Check(dlg, "1264")->isChecked());
    EXPECT_TRUE(Check(dlg, "1267")->isChecked());
    EXPECT_EQ(Edit(dlg, "1702")->text(), "2.5");
    EXPECT_EQ(Edit(dlg, "1705")->text(), "7");
    // Gains disabled until 1701 is checked.
    EXPECT_FALSE(Edit(dlg, "1702")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1394")->isEnabled());
    Check(dlg, "1701")->click();
    EXPECT_TRUE(Edit(dlg, "1702")->isEnabled());

    dlg.findChild<QPushButton*>("1395")->click();  // copy camera B from the measurement
    EXPECT_EQ(Edit(dlg, "1704")->text(), "3.7");
    EXPECT_EQ(Edit(dlg, "1705")->text(), "41");
    EXPECT_EQ(Edit(dlg, "1006")->text(), "43");

    Edit(dlg, "1702")->setText("2.55");  // truncated: 25
    Edit(dlg, "1703")->setText("-5");    // negative: 0
    Edit(dlg, "1005")->setText("12");
    Check(dlg, "1263")->click();
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(Done(owner), std::vector<int>{1});
    const DefaultViewSetup& s = dlg.m_setup;
    EXPECT_EQ(s.analogWaveCh1, 1);
    EXPECT_EQ(s.analogWaveCh2, 1);
    EXPECT_EQ(s.useGainAB, 1);
    EXPECT_EQ(s.monGainA, 25);
    EXPECT_EQ(s.imgGainA, 0);
    EXPECT_EQ(s.waveGainA, 12);
    // The copied gains went through the edits: 37 was shown as "3.7" and OK read it back as 37.
    EXPECT_EQ(s.monGainB, 37);
    EXPECT_EQ(s.imgGainB, 41);
    EXPECT_EQ(s.waveGainB, 43);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsOpen());
}

TEST(CDlgDefViewSetupTest, GainsKeptWhenOffOrUnreadableAndCancelReports0)
{
    CTarqoDoc doc;
    editortest::OwnerProbe owner(doc);
    CDlgDefViewSetup dlg(doc, nullptr, Links());
    dlg.SetOwner(owner.Id());
    dlg.m_setup.monGainA = 15;
    dlg.m_setup.imgGainA = 9;
    ASSERT_TRUE(dlg.Create());
    Edit(dlg, "1703")->setText("99");
    dlg.findChild<QPushButton*>("1")->click();  // 1701 off: gains unchanged
    EXPECT_EQ(dlg.m_setup.imgGainA, 9);
    dlg.DestroyWindow();

    // With the gains switched on OK reads the edits, so only the unparsable text can keep the 15.
    dlg.m_setup.useGainAB = 1;
    ASSERT_TRUE(dlg.Create());
    Edit(dlg, "1702")->setText("abc");             // unparsable monitor gain keeps its value
    dlg.findChild<QPushButton*>("1394")->click();  // no current measurement: nothing
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.m_setup.monGainA, 15);
    dlg.DestroyWindow();

    ASSERT_TRUE(dlg.Create());
    dlg.findChild<QPushButton*>("2")->click();  // Cancel: close request
    // The probe was not cleared since the start: two OKs gave 1 and 1, Cancel the 0.
    EXPECT_EQ(Done(owner), (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(dlg.IsOpen());  // the view destroys it
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.isVisible());

    // Escape and the close box close the same way, one message per opening.
    owner.messages.clear();
    ASSERT_TRUE(dlg.Create());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &esc);
    EXPECT_EQ(Done(owner), std::vector<int>{0});
    EXPECT_TRUE(dlg.IsOpen());
    dlg.close();  // told once already
    EXPECT_EQ(Done(owner), std::vector<int>{0});
    dlg.DestroyWindow();
    // A new opening may report again, so the list grows to two zeros.
    ASSERT_TRUE(dlg.Create());
    dlg.close();
    EXPECT_EQ(Done(owner), (std::vector<int>{0, 0}));
    dlg.DestroyWindow();

    // Without an owner the window closes itself.
    CDlgDefViewSetup alone(doc, nullptr, Links());
    // No SetOwner here, so nobody would call DestroyWindow after OK or a close.
    ASSERT_TRUE(alone.Create());
    alone.findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(alone.IsOpen());
    ASSERT_TRUE(alone.Create());
    alone.close();
    EXPECT_FALSE(alone.IsOpen());
}

}  // namespace
