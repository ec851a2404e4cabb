// The fixed texts of the acquisition's windows, each where it belongs: the
// range and unit texts of the Acquisition page on their edits' lines, the
// "delayed pulses" heading over s2 to s4, the sequencer's save_data hint,
// and the cardiac dialog's "Trigger Source" and the note under the delay.
#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "app/CTarqoApp.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acqwindowtextstest {

namespace {

// The shown labels of `window` that read `text` exactly.
std::vector<const QLabel*> Labels(const QWidget& window, const QString& text)
{
    std::vector<const QLabel*> out;
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (l->text() == text && l->isVisible())
            out.push_back(l);
    return out;
}

QRect In(const QWidget& window, const QWidget& w) { return QRect(w.mapTo(&window, QPoint(0, 0)), w.size()); }

// Where a text stands against the control it belongs to.
enum class Place { RightOnItsLine, LeftOnItsLine, Under, Over };

bool Stands(const QRect& text, const QRect& control, Place place)
{
    const int middle = text.center().y();
    const bool sameLine = middle >= control.top() && middle <= control.bottom();
    switch (place) {
    case Place::RightOnItsLine: return sameLine && text.left() >= control.right();
    case Place::LeftOnItsLine: return sameLine && text.right() <= control.left();
    case Place::Under: return text.top() >= control.bottom() && text.top() - control.bottom() < control.height();
    case Place::Over: return text.bottom() <= control.top() && control.top() - text.bottom() < 2 * control.height();
    }
    return false;
}

class WindowTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
    }
    void TearDown() override { CTarqoApp::SetInstanceForTesting(nullptr); }
    testenv::ScopedDataRoot root;
    CTarqoApp app;
};

}  // namespace

TEST_F(WindowTextsTest, FixedTextsStandBesideTheirControls)
{
    CAcquisView page(nullptr, "ZQ", "161213", 512);
    page.show();
    CTarqoDoc doc;
    CDlgAcquisAuto sequencer(doc, nullptr);
    ASSERT_TRUE(sequencer.Create());
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    CDlgCardiac cardiac(cam);
    cardiac.Fill();
    cardiac.show();
    QApplication::processEvents();

    struct Case {
        const QWidget& window;
        QString text;
        const QWidget* control;  // null: anywhere in the window
        Place place;
    } cases[] = {
        {page, "1-64", page.pagesEdit, Place::RightOnItsLine},
        {page, "1-256", page.averageEdit, Place::RightOnItsLine},
        {page, "times", page.averageEdit, Place::RightOnItsLine},
        {page, "2-60", page.intervalEdit, Place::RightOnItsLine},
        {page, "sec", page.intervalEdit, Place::RightOnItsLine},
        {page, "frm", page.seDelayEdit, Place::RightOnItsLine},
        {page, "frm", page.seIntervalEdit, Place::RightOnItsLine},
        {page, "msec", page.shutterEdit, Place::RightOnItsLine},
        {page, "delayed pulses", page.dsEdits[0], Place::Over},
        {sequencer, "Write a save_data line after each acqs line.", nullptr, Place::Under},
        {cardiac, "Trigger Source", cardiac.internal, Place::LeftOnItsLine},
        {cardiac, "( multiples of sampling time)", cardiac.daqDelay, Place::Under},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window.metaObject()->className()) + ": \"" + c.text.toStdString() + "\"");
        const std::vector<const QLabel*> found = Labels(c.window, c.text);
        ASSERT_FALSE(found.empty()) << "not shown";
        if (!c.control)
            continue;
        const QRect control = In(c.window, *c.control);
        bool placed = false;
        for (const QLabel* l : found) placed = placed || Stands(In(c.window, *l), control, c.place);
        EXPECT_TRUE(placed) << "not beside its control";
    }
    // Each unit on its own edit's line: "frm" twice, "sec" not as the
    // unit list's item.
    EXPECT_EQ(Labels(page, "frm").size(), 2u);
}

}  // namespace acqwindowtextstest
