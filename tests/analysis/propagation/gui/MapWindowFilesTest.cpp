// The propagation windows' "Load CSV File" proposes the colour file the
// window's palette came from (its profile key) and stores the file read; a
// key naming a file that cannot be read gives the blue ramp; the timing
// map's "Help" runs the program's help.
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"
#include "analysis/propagation/gui/CDlgTimeMap.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "support/PanelChecks.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Opens the propagation map windows by command on one small made-up measurement and checks how
// their buttons deal with colour files and help. SetUp adds that measurement before the body of
// each test, so the commands have data to show. The profile keys held by the application carry the
// state: a test sets a key, runs the command, then compares the key, the file dialog's request or
// the painted map with what it expects. Windows are looked up only after their command has run.
class MapWindowFilesTest : public PropagationWindowTest {
protected:
    void SetUp() override
    {
        PropagationWindowTest::SetUp();
        auto d = NewData("mf", 12, 10, 30);
        d->m_info.waveGain = 50;
        d->m_info.threshold = 20;
        d->m_info.zoom = 1;
        // Every pixel steps once from 0 to 800, at frame 10 + x / 4 in integer division: columns 0
        // to 3 at frame 10, 4 to 7 at frame 11, 8 to 11 at frame 12.
        for (int k = 0; k < 30; ++k)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) At(*d, k, x, y) = std::int16_t(k >= 10 + x / 4 ? 800 : 0);
        Add(std::move(d));
    }

    // The push button of `window` that shows `text`.
    static QPushButton* ButtonOf(QWidget* window, const QString& text)
    {
        // The match is exact and case-sensitive, and the first hit wins. Without a match the
        // result is null, so callers assert it before clicking.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST_F(MapWindowFilesTest, LoadCsvFileProposesTheColourFileInUse)
{
    // The window and the key are functions because both are read late: the window after its
    // command has run, the key again after each click.
    struct Case {
        CommandId command;
        std::function<CModelessWindow*()> window;
        const char* button;
        std::function<std::string()> key;
    };
    // Three of the windows share this one key; the timing map has its own.
    const auto apdKey = [this] { return app.GetApdMapColorFile(); };
    const std::vector<Case> cases = {
        {ID_SHOW_SLOPE_MAP, [this] { return view->Windows().Find<CDlgSlopeMap>(); }, "Load CSV File", apdKey},
        {ID_SHOW_TRISE_MAP, [this] { return view->Windows().Find<CDlgTRiseMap>(); }, "Load CSV File", apdKey},
        {ID_SHOW_TIME_CONST, [this] { return view->Windows().Find<CDlgTimeConst>(); }, "Load CSV File", apdKey},
        {ID_SHOW_TIMING_MAP, [this] { return view->Windows().Find<CDlgTimeMap>(); }, "Load csv File",
         [this] { return app.GetTimeMapColorFile(); }},
    };
    const auto colours = root.Root() / "ramp.csv";
    {
        // The inner block closes the stream, so the rows are on disk before a window reads them.
        // They run from 0,0,255 to 255,0,0.
        std::ofstream out(colours);
        for (int i = 0; i < 256; ++i) out << i << ",0," << 255 - i << "\r\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // This file is never created, as only its name is compared. Setting both keys anew for
        // each case matters because the case before left ramp.csv in the shared key.
        const std::string before = (root.Root() / "before.csv").string();
        app.SetApdMapColorFile(before);
        app.SetTimeMapColorFile(before);
        ASSERT_TRUE(Doc().Commands().Run(c.command));
        CModelessWindow* w = c.window();
        ASSERT_TRUE(w && w->IsOpen());
        QPushButton* load = ButtonOf(w, c.button);
        ASSERT_TRUE(load);
        {
            // The file chosen is read and becomes the key's value ...
            filedialog::ScopedFileAnswers answers({colours.string()});
            load->click();
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_FALSE(answers.Requests()[0].save);
            EXPECT_EQ(answers.Requests()[0].initialName, before);
        }
        EXPECT_EQ(c.key(), colours.string());
        {
            // ... which the next "Load CSV File" proposes; Cancel keeps it.
            filedialog::ScopedFileAnswers answers({std::nullopt});
            load->click();
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].initialName, colours.string());
        }
        EXPECT_EQ(c.key(), colours.string());
        w->OnCloseButton();
    }
}

TEST_F(MapWindowFilesTest, AColourFileThatCannotBeReadGivesTheBlueRampOverTheWholeTable)
{
    struct Case {
        CommandId command;
        // The lookup result is used unchecked, so call this only after the command has succeeded.
        std::function<QWidget*()> map;  // the window's map window
    };
    const std::vector<Case> cases = {
        {ID_SHOW_SLOPE_MAP, [this] { return view->Windows().Find<CDlgSlopeMap>()->MapWindow(); }},
        {ID_SHOW_TRISE_MAP, [this] { return view->Windows().Find<CDlgTRiseMap>()->MapWindow(); }},
        {ID_SHOW_TIME_CONST, [this] { return view->Windows().Find<CDlgTimeConst>()->MapWindow(); }},
    };
    // Set once before the loop: the three windows read the same key and nothing in the loop
    // changes it.
    app.SetApdMapColorFile((root.Root() / "no-such-colours.csv").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(Doc().Commands().Run(c.command));
        QWidget* map = c.map();
        ASSERT_TRUE(map && map->isVisible());
        // The colour bars show every blue of the ramp; nothing is said.
        EXPECT_EQ(panelcheck::RampBlues(map->grab().toImage()).size(), panelcheck::kRampBlues);
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST_F(MapWindowFilesTest, TimingMapHelpRunsTheProgramsHelp)
{
    int helps = 0;
    // The handler counts calls in a local variable, so a single click must give exactly 1.
    view->SetHelpHandler([&helps] { ++helps; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIMING_MAP));
    CDlgTimeMap* w = view->Windows().Find<CDlgTimeMap>();
    ASSERT_TRUE(w && w->IsOpen());
    QPushButton* help = ButtonOf(w, "Help");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->objectName(), "57670");
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(helps, 1);
}

}  // namespace
