// The digital I/O option: the profile value selects the entry, OK sends the
// mode word and stores the mode.
#include "acquisition/gui/CDlgHX02Option.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "app/CTarqoApp.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"

#include <QComboBox>

#include <gtest/gtest.h>

// Runs the dialog on a simulated camera and a profile under a scoped data root. Each pass writes
// the stored mode before building the dialog, since the entry is already selected once
// construction ends. Accepting is then checked on both sides, the word sent and the mode left in
// the profile.
TEST(CDlgHX02Option, SelectsSendsAndStores)
{
    testenv::ScopedDataRoot root;
    CTarqoApp app;
    app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
    CTarqoApp::SetInstanceForTesting(&app);
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    struct Case {
        // A stored 7 selects no entry, so the index is -1 and OK falls back to word 0x7A00 and
        // mode 0.
        int stored, index, word, after;
    } cases[] = {{4, 4, 0x7A04, 4}, {7, -1, 0x7A00, 0}, {2, 2, 0x7A02, 2}};
    for (const Case& c : cases) {
        app.GetProfile().WriteInt("Tarqo", "HX02-IO", c.stored);
        sim->ClearLog();
        CDlgHX02Option dlg(cam);
        EXPECT_EQ(dlg.list->currentIndex(), c.index);
        dlg.accept();
        EXPECT_EQ(sim->Words(), std::vector<std::uint16_t>{std::uint16_t(c.word)});
        EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "HX02-IO", -1), c.after);
    }
    // Cancel sends and stores nothing.
    sim->ClearLog();
    CDlgHX02Option dlg(cam);
    dlg.list->setCurrentIndex(3);
    dlg.reject();
    EXPECT_TRUE(sim->Words().empty());
    // Still the 2 of the last case, not the 3 just selected.
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "HX02-IO", -1), 2);
    CTarqoApp::SetInstanceForTesting(nullptr);
}
