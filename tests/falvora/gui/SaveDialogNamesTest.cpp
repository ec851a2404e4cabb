// The save commands of Falvora's windows, answered as a user types a name:
// a typed extension is kept whatever entry is chosen, a name without one gets
// the chosen entry's (under "All Files" the default one), and the window
// writes the file its extension names, or nothing for an extension it does
// not write. Each dialog opens in the user's data folder, never in the
// working folder the program was started from.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/propagation/gui/CDlgPeekTimeVector.h"
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/RawFile.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CDlgSelectCanvasPage.h"
#include "view/gui/CWindowSet.h"

#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using filedialog::Answer;
using filedialog::ScopedFileAnswers;

// What a file holds, by its first bytes.
enum class Kind { Bmp, Jpg, Png, Text, Canvas };

Kind KindOf(const fs::path& file)
{
    const std::vector<std::uint8_t> b = RawFile::ReadAll(file.string()).value_or(std::vector<std::uint8_t>{});
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return Kind::Bmp;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8)
        return Kind::Jpg;
    if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return Kind::Png;
    for (std::uint8_t c : b)
        if (c == 0)
            return Kind::Canvas;
    return Kind::Text;
}

// The files of a folder, by name.
std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

QPushButton* ButtonOf(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

struct Typed {
    const char* name;  // as typed
    bool allFiles;     // chosen under "All Files" instead of the first entry
    const char* written;  // the file written (nullptr: none)
    Kind kind;
};

struct SaveCommand {
    const char* what;
    CommandId open;  // 0: no window to open
    std::function<QWidget*(CTarqoView&)> window;
    const char* button;
    std::vector<Typed> typed;
};

// The map windows: bmp, jpg and csv written, any other extension nothing.
const std::vector<Typed> kMapNames = {
    {"apd1.csv", false, "apd1.csv", Kind::Text}, {"map.jpg", false, "map.jpg", Kind::Jpg},
    {"plain", false, "plain.bmp", Kind::Bmp},    {"plain", true, "plain.bmp", Kind::Bmp},
    {"all.csv", true, "all.csv", Kind::Text},    {"shot.png", false, nullptr, Kind::Bmp},
};

template <typename W>
std::function<QWidget*(CTarqoView&)> Find()
{
    return [](CTarqoView& view) -> QWidget* { return view.Windows().Find<W>(); };
}

const std::vector<SaveCommand>& Commands()
{
    static const std::vector<SaveCommand> commands = {
        {"Save APD Map", ID_SHOW_APD_SINGLE, Find<CDlgAPD>(), "Save APD Map\n(bmp / csv)", kMapNames},
        {"Save APD2 Map", ID_SHOW_APD_MULTI, Find<CDlgAPD2>(), "Save APD Map", kMapNames},
        {"Save SlopeMap", ID_SHOW_SLOPE_MAP, Find<CDlgSlopeMap>(), "Save SlopeMap\n( bmp / csv )", kMapNames},
        {"Save TRise Map", ID_SHOW_TRISE_MAP, Find<CDlgTRiseMap>(), "Save TRise Map", kMapNames},
        {"Save TimeConstMap", ID_SHOW_TIME_CONST, Find<CDlgTimeConst>(), "Save TimeConstMap\n( bmp / csv )",
         kMapNames},
        // The picture in the format its extension names.
        {"conduction velocity Export BMP", ID_SHOW_CONDUCTION_VECTOR,
         [](CTarqoView& view) -> QWidget* {
             auto* w = view.Windows().Find<CDlgPeekTimeVector>();
             return w ? w->ControlPanel() : nullptr;
         },
         "Export BMP",
         {{"cv.jpg", false, "cv.jpg", Kind::Jpg},
          {"cv", false, "cv.bmp", Kind::Bmp},
          {"cv", true, "cv.bmp", Kind::Bmp},
          {"cv.png", true, "cv.png", Kind::Png}}},
        // A canvas file only under its own extension.
        {"canvas Save As", 0, {}, nullptr,
         {{"canvas", false, "canvas.rmg", Kind::Canvas},
          {"canvas", true, "canvas.rmg", Kind::Canvas},
          {"canvas.rmg", true, "canvas.rmg", Kind::Canvas},
          {"canvas.txt", false, nullptr, Kind::Canvas}}},
    };
    return commands;
}

class SaveDialogNamesTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // Started from a folder that has nothing to do with the data.
        started = fs::current_path();
        fs::current_path(elsewhere.Path());
        frame = std::make_unique<CMainFrame>();
        frame->show();
        for (const char* stem : {"other", "shown"})
            apptest::AddMeasurement(*frame->View(), "names", stem, 24, 20, 60, [](int k, int p) {
                return std::int16_t(100 + 300 * ((k / 10 + p % 3) % 2) + 17 * (p % 7));
            });
    }
    void TearDown() override
    {
        frame->View()->Windows().DestroyAll();
        frame.reset();
        fs::current_path(started);
        StartedAppTest::TearDown();
    }
    // Runs the save command of `c` (its window opened first).
    void Save(const SaveCommand& c)
    {
        if (!c.open) {
            frame->OnCommand(ID_FILE_SAVE_AS);
            return;
        }
        QWidget* w = c.window(*frame->View());
        ASSERT_TRUE(w);
        QPushButton* b = ButtonOf(*w, c.button);
        ASSERT_TRUE(b);
        b->click();
    }
    void Open(const SaveCommand& c)
    {
        if (!c.open)
            return;
        if (c.open == ID_SHOW_APD_SINGLE)
            messages.QueueAnswer(msg::Answer::No);  // its question before it opens
        ASSERT_TRUE(frame->View()->OnCommand(c.open));
        ASSERT_TRUE(c.window(*frame->View()));
        ASSERT_TRUE(guitest::WaitFor([&] { return c.window(*frame->View())->isVisible(); }));
    }

    testenv::TempDir elsewhere;
    testenv::TempDir out;
    fs::path started;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SaveDialogNamesTest, TheTypedNameDecidesTheFileWritten)
{
    int n = 0;
    for (const SaveCommand& c : Commands()) {
        SCOPED_TRACE(c.what);
        Open(c);
        for (const Typed& t : c.typed) {
            SCOPED_TRACE(std::string(t.name) + (t.allFiles ? " under All Files" : ""));
            const fs::path dir = out.Path() / std::to_string(++n);
            fs::create_directories(dir);
            {
                const ScopedFileAnswers answers =
                    ScopedFileAnswers::Chosen({Answer{(dir / t.name).string(), t.allFiles ? "*.*" : "", {}}});
                Save(c);
                ASSERT_EQ(answers.Requests().size(), 1u);
                EXPECT_TRUE(answers.Requests()[0].save);
            }
            if (!t.written) {
                EXPECT_TRUE(FilesIn(dir).empty()) << FilesIn(dir).front();
                continue;
            }
            EXPECT_EQ(FilesIn(dir), std::vector<std::string>{t.written});
            if (fs::exists(dir / t.written))
                EXPECT_EQ(KindOf(dir / t.written), t.kind);
            if (c.open)
                EXPECT_EQ(frame->StatusText().toStdString(), "file saved : " + (dir / t.written).string());
        }
    }
}

TEST_F(SaveDialogNamesTest, EveryDialogOpensInTheDataFolderNotTheWorkingFolder)
{
    const fs::path data = app.GetUserDataFolder();
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(fs::is_directory(data));
    const fs::path moved = out.Path() / "moved";
    fs::create_directories(moved);
    // Under the export rule "original" the proposed names carry the data
    // file's folder, under "current" they are bare.
    for (int current : {0, 1}) {
        app.m_exportToCurrentFolder = current;
        for (const SaveCommand& c : Commands()) {
            SCOPED_TRACE(std::string(c.what) + (current ? " (current folder)" : ""));
            Open(c);
            ScopedFileAnswers answers({(moved / "x.bmp").string(), std::nullopt});
            Save(c);
            ASSERT_EQ(answers.Requests().size(), 1u);
            const filedialog::FileRequest& first = answers.Requests()[0];
            const fs::path proposed(first.initialName);
            // Before any dialog of the run: the user's data folder for a bare
            // name, the proposed name's own folder otherwise; never the
            // working folder.
            EXPECT_EQ(first.startFolder, (proposed.has_parent_path() ? proposed.parent_path() : data).string())
                << first.initialName;
            EXPECT_NE(first.startFolder, elsewhere.Path().string());
            // The next dialog of a bare name opens where the last one ended.
            Save(c);
            ASSERT_EQ(answers.Requests().size(), 2u);
            EXPECT_EQ(answers.Requests()[1].startFolder,
                      (proposed.has_parent_path() ? proposed.parent_path() : moved).string());
        }
    }
}

// A picture file made read-only (mode 0444: root could still write it, so
// only the program can refuse it) and chosen as the target of each picture
// save: the save fails with its message, says nothing of a file saved, and
// the file stays byte for byte and mode as it was.
TEST_F(SaveDialogNamesTest, AReadOnlyPictureIsNotReplaced)
{
    struct Case {
        const char* what;
        const char* name;     // the picture typed
        const char* pattern;  // the entry chosen ("": the first)
        const char* said;     // what the message shown says (nullptr: none is shown)
    } cases[] = {
        {"Save APD Map", "map.jpg", "", "Permission denied"},
        {"Save APD2 Map", "map.jpg", "", "Permission denied"},
        {"Save SlopeMap", "map.jpg", "", "Permission denied"},
        {"Save TRise Map", "map.bmp", "", "Permission denied"},
        {"Save TimeConstMap", "map.jpg", "", "Permission denied"},
        // The vector window says nothing of a picture it could not write.
        {"conduction velocity Export BMP", "cv.bmp", "", nullptr},
        {"Activation Map BMP export", "act.bmp", "", "Error[DLG 0524]: File can not open! "},
        {"Canvas Image Save As", "page.png", "*.png", "Permission denied"},
    };
    const std::string earlier = "an earlier picture the user keeps";
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path dir = out.Path() / ("ro" + std::to_string(++n));
        fs::create_directories(dir);
        const fs::path target = dir / k.name;
        testenv::WriteFile(target, earlier);
        fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        frame->View()->Doc().ShowStatusText("");
        const std::size_t shown = messages.Messages().size();
        {
            const ScopedFileAnswers answers =
                ScopedFileAnswers::Chosen({Answer{target.string(), k.pattern, {}}});
            if (std::string(k.what) == "Canvas Image Save As") {
                guitest::WhenModal<CDlgSelectCanvasPage>([](CDlgSelectCanvasPage& dlg) { dlg.accept(); });
                EXPECT_TRUE(frame->OnCommand(ID_SAVE_CANVAS_IMAGE));
            } else if (std::string(k.what) == "Activation Map BMP export") {
                ASSERT_TRUE(frame->OnCommand(ID_SHOW_ACTIVATION_MAP));
                auto* w = frame->View()->Windows().Find<CDlgActivationMap>();
                ASSERT_TRUE(w && w->HasResult());
                QPushButton* b = ButtonOf(*w, "BMP export");
                ASSERT_TRUE(b);
                b->click();
            } else {
                const auto c = std::find_if(Commands().begin(), Commands().end(),
                                            [&](const SaveCommand& s) { return std::string(s.what) == k.what; });
                ASSERT_NE(c, Commands().end());
                Open(*c);
                Save(*c);
            }
            ASSERT_EQ(answers.Requests().size(), 1u);
        }
        EXPECT_EQ(testenv::ReadFile(target), earlier);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{k.name});
        EXPECT_EQ(frame->StatusText().toStdString().rfind("file saved", 0), std::string::npos)
            << frame->StatusText().toStdString();
        if (k.said) {
            ASSERT_GT(messages.Messages().size(), shown);
            EXPECT_NE(messages.Messages().back().find(k.said), std::string::npos) << messages.Messages().back();
        }
    }
}

}  // namespace
