// The saves of one format, through the real commands of a started main
// window, answered as a user types a name under the format's entry or
// "All Files": a typed extension stays ("a.txt" holds the command's format),
// a bare name gets the format's extension; a .gsd save always ends in ".gsd"
// (its header lies beside its own .gsd and opens with it again, and the
// replace question names that file). No file the user did not name changes,
// and the status line names the file written. A canvas saved after "Select
// Save Data" opens again with every measurement.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "export/gui/CDlgExportWaveCSV.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CDlgColorEdit_2dim.h"
#include "view/gui/CDlgColorTbl.h"
#include "view/gui/CDlgSelectDataSave.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace savednames {

namespace fs = std::filesystem;
using filedialog::Answer;
using filedialog::ScopedFileAnswers;

std::vector<std::string> CrLfLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t end = s.find("\r\n", at);
        if (end == std::string::npos)
            break;
        lines.push_back(s.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The name a .gsd save writes for the name typed: ".gsd" appended unless
// the name ends in it.
std::string WrittenPair(const std::string& typed)
{
    std::string tail = typed.size() > 4 ? typed.substr(typed.size() - 4) : "";
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".gsd" ? typed : typed + ".gsd";
}

// The name any other save writes: the name typed, or a bare name with the
// format's extension.
std::string WrittenAsTyped(const std::string& typed, const std::string& ext)
{
    return typed.find('.') == std::string::npos ? typed + "." + ext : typed;
}

QPushButton* ButtonOf(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// What a save writes: its format and whether its status line names it.
enum class Format { GsdPair, History, Bmp, Csv };

struct SaveCommand {
    const char* what;
    Format format;
    bool status;  // the status line names the file written
    // Runs the command for the name typed (full path) under the entry
    // `pattern` ("": the first); the name of the unprocessed copy for
    // "Select Save Data".
    std::function<void(CMainFrame&, const std::string& typed, const std::string& pattern,
                       const std::string& original)>
        run;
    bool twoFiles = false;  // also writes the unprocessed copy's pair
};

class SavedNamesTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        frame = std::make_unique<CMainFrame>();
        frame->resize(1200, 900);
        frame->show();
    }
    void TearDown() override
    {
        frame->View()->Windows().DestroyAll();
        frame.reset();
        StartedAppTest::TearDown();
    }
    // A fresh measurement, current on the canvas, with one processing step
    // and (for "Select Save Data") new and holding its unprocessed frames.
    CRmData* Fresh(bool unsavedProcessed)
    {
        CRmData* d = apptest::AddMeasurement(*frame->View(), "oneformat", "m" + std::to_string(++made), 24, 20,
                                             12, [](int k, int p) { return std::int16_t(100 + 30 * k + p % 17); });
        auto step = std::make_unique<RmHistoryEntry>();
        step->type = HIST_INVERSE;
        d->m_history.push_back(std::move(step));
        if (unsavedProcessed) {
            d->m_state = DATA_STATE_NEW;
            d->m_originalFrames.assign(d->m_frames, d->m_frames + std::size_t(24 * 20 * 12));
        } else {
            d->m_state = DATA_STATE_FILE;
            d->m_history.clear();
        }
        return d;
    }

    // Checks a written .gsd: its first bytes name its own header, which
    // names it, and it opens again with that header.
    void CheckPair(const fs::path& gsd)
    {
        SCOPED_TRACE(gsd.filename().string());
        const fs::path gsh = gsd.parent_path() / (gsd.stem().string() + ".gsh");
        ASSERT_TRUE(fs::exists(gsd));
        ASSERT_TRUE(fs::exists(gsh));
        const std::string bytes = testenv::ReadFile(gsd);
        ASSERT_GE(bytes.size(), 972u);
        EXPECT_EQ(std::string(bytes.c_str()), gsh.string());
        const std::vector<std::string> header = CrLfLines(testenv::ReadFile(gsh));
        ASSERT_GE(header.size(), 2u);
        EXPECT_EQ(header[0], "Falvora Version 16.04.20");
        EXPECT_EQ(header[1], "DataName = " + gsd.string());
        CRmData back(gsd.string());
        back.m_info.mappingName = "oneformat_back" + std::to_string(++made);
        ASSERT_EQ(back.Load(0), 0);
        EXPECT_EQ(back.m_geometry.frameCount, 12);
        std::vector<std::string> text;
        EXPECT_EQ(back.GetHeaderText(text), 1);
        EXPECT_EQ(text, header);
    }

    testenv::TempDir out;
    std::unique_ptr<CMainFrame> frame;
    int made = 0;
};

// The answer a user gives: the name typed under the entry chosen.
ScopedFileAnswers Typing(const std::string& typed, const std::string& pattern)
{
    return ScopedFileAnswers::Chosen({Answer{typed, pattern, {}}});
}

std::vector<SaveCommand> Commands(const std::function<CRmData*(bool)>& fresh)
{
    // A save asked by a button of the side panels, or by a command of the
    // view, on a new measurement (processed or not) that asks one name.
    const auto clicking = [fresh](const char* label, bool processed) {
        return [fresh, label, processed](CMainFrame& frame, const std::string& typed, const std::string& pattern,
                                         const std::string&) {
            fresh(processed);
            QPushButton* b = ButtonOf(frame, label);
            ASSERT_TRUE(b);
            const ScopedFileAnswers answers = Typing(typed, pattern);
            b->click();
            ASSERT_EQ(answers.Requests().size(), 1u);
        };
    };
    const auto running = [fresh](CommandId id) {
        return [fresh, id](CMainFrame& frame, const std::string& typed, const std::string& pattern,
                           const std::string&) {
            fresh(false);
            const ScopedFileAnswers answers = Typing(typed, pattern);
            frame.View()->OnCommand(id);
            ASSERT_EQ(answers.Requests().size(), 1u);
        };
    };
    // A button of a colour table window, opened by its command.
    const auto colourWindow = [fresh](CommandId id, const char* label, auto* window) {
        using W = std::remove_pointer_t<decltype(window)>;
        return [fresh, id, label](CMainFrame& frame, const std::string& typed, const std::string& pattern,
                                  const std::string&) {
            fresh(false);
            if (!frame.View()->Windows().Find<W>() || !frame.View()->Windows().Find<W>()->isVisible())
                ASSERT_TRUE(frame.View()->OnCommand(id));
            W* w = frame.View()->Windows().Find<W>();
            ASSERT_TRUE(w);
            QPushButton* b = ButtonOf(*w, label);
            ASSERT_TRUE(b);
            const ScopedFileAnswers answers = Typing(typed, pattern);
            b->click();
            ASSERT_EQ(answers.Requests().size(), 1u);
        };
    };
    return {
        {"memory-list Save As", Format::GsdPair, true,
         [fresh](CMainFrame& frame, const std::string& typed, const std::string& pattern, const std::string&) {
             fresh(false);
             auto* memList = frame.findChild<CMemListView*>();
             ASSERT_TRUE(memList);
             memList->RefreshList();
             const ScopedFileAnswers answers = Typing(typed, pattern);
             memList->saveAsButton->click();
             ASSERT_EQ(answers.Requests().size(), 1u);
         }},
        {"Select Save Data, both Refer", Format::GsdPair, true,
         [fresh](CMainFrame& frame, const std::string& typed, const std::string& pattern,
                 const std::string& original) {
             fresh(true);
             auto* memList = frame.findChild<CMemListView*>();
             ASSERT_TRUE(memList);
             memList->RefreshList();
             // "Refer" of the unprocessed copy first, then of the processed data.
             const ScopedFileAnswers answers =
                 ScopedFileAnswers::Chosen({Answer{original, pattern, {}}, Answer{typed, pattern, {}}});
             bool asked = false;
             guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
                 asked = true;
                 std::vector<QPushButton*> refer;
                 for (QPushButton* b : dlg.findChildren<QPushButton*>())
                     if (b->text() == "Refer")
                         refer.push_back(b);
                 ASSERT_EQ(refer.size(), 2u);
                 refer[0]->click();
                 refer[1]->click();
                 dlg.accept();
             });
             memList->saveAsButton->click();
             EXPECT_TRUE(asked);
             ASSERT_EQ(answers.Requests().size(), 2u);
         },
         true},
        {"Partial Save", Format::GsdPair, true, clicking("Partial Save", false)},
        {"Hist Save", Format::History, false, clicking("Hist Save", true)},
        {"Export BMP", Format::Bmp, true, running(ID_EXPORT_BMP)},
        {"Export image CSV", Format::Csv, true, running(ID_EXPORT_IMAGE_CSV)},
        {"Effective pixel num csv export", Format::Csv, true, running(ID_EXPORT_PIXEL_NUM_CSV)},
        {"normalized wave CSV", Format::Csv, true, running(ID_EXPORT_WAVE_CSV2)},
        {"Wave csv export", Format::Csv, true,
         [fresh](CMainFrame& frame, const std::string& typed, const std::string& pattern, const std::string&) {
             fresh(false);
             const ScopedFileAnswers answers = Typing(typed, pattern);
             // Its options first, as they open.
             guitest::WhenModal<CDlgExportWaveCSV>([](CDlgExportWaveCSV& dlg) { dlg.accept(); });
             frame.View()->OnCommand(ID_EXPORT_WAVE_CSV);
             ASSERT_EQ(answers.Requests().size(), 1u);
         }},
        {"Color Save CSV File", Format::Csv, true,
         colourWindow(ID_COLOR_TABLE_EDIT, "Color Save\n CSV File", static_cast<CDlgColorTbl*>(nullptr))},
        {"colour table Image Save BMP File", Format::Bmp, true,
         colourWindow(ID_COLOR_TABLE_EDIT, "Image Save\n BMP File", static_cast<CDlgColorTbl*>(nullptr))},
        {"2-D colour editor Save As", Format::Csv, true,
         colourWindow(ID_COLOR_TABLE_EDIT2, "Save As...", static_cast<CDlgColorEdit_2dim*>(nullptr))},
    };
}

const char* ExtensionOf(Format f)
{
    switch (f) {
        case Format::GsdPair: return "gsd";
        case Format::History: return "hst";
        case Format::Bmp: return "bmp";
        case Format::Csv: return "csv";
    }
    return "";
}

TEST_F(SavedNamesTest, EverySaveWritesTheNameTypedOrItsPair)
{
    struct Typed {
        const char* name;
        bool allFiles;  // chosen under "All Files(*.*)", else under the format's entry
        bool siblings;  // a.gsd and a.gsh (and the unprocessed copy's pair) already there
    };
    const Typed typedNames[] = {{"a", false, false},      {"a", true, false},      {"a.txt", false, false},
                                {"a.txt", true, false},   {"a.gsd", false, false}, {"a.run2", false, false},
                                {"a.run2", true, false},  {"a.b.c", false, false}, {"a.run2", false, true},
                                {"a", false, true}};
    int n = 0;
    for (const SaveCommand& c : Commands([this](bool p) { return Fresh(p); })) {
        SCOPED_TRACE(c.what);
        for (const Typed& t : typedNames) {
            SCOPED_TRACE(std::string(t.name) + (t.allFiles ? " under All Files" : "") +
                         (t.siblings ? " beside a.gsd" : ""));
            const fs::path dir = out.Path() / std::to_string(++n);
            fs::create_directories(dir);
            const std::string originalTyped = std::string("o") + t.name;
            if (t.siblings)
                for (const char* other : {"a.gsd", "a.gsh", "oa.gsd", "oa.gsh", "a.b.gsh"})
                    testenv::WriteFile(dir / other, std::string("keep ") + other);
            const auto before = testenv::FolderBytes(dir);
            messages.Clear();

            c.run(*frame, (dir / t.name).string(), t.allFiles ? "*.*" : "", (dir / originalTyped).string());

            const std::string ext = ExtensionOf(c.format);
            const auto writes = [&](const std::string& typed) {
                return c.format == Format::GsdPair ? WrittenPair(typed) : WrittenAsTyped(typed, ext);
            };
            std::vector<std::string> written = {writes(t.name)};
            if (c.twoFiles)
                written.push_back(writes(originalTyped));
            std::vector<std::string> named = written;
            if (c.format == Format::GsdPair)
                for (const std::string& w : written) named.push_back(w.substr(0, w.size() - 4) + ".gsh");
            const auto after = testenv::FolderBytes(dir);
            // Every file written, no other file changed or added.
            for (const std::string& w : named)
                EXPECT_TRUE(after.count(w)) << w << " not written";
            for (const auto& [name, bytes] : after) {
                if (std::find(named.begin(), named.end(), name) != named.end())
                    continue;
                const auto was = before.find(name);
                EXPECT_TRUE(was != before.end() && was->second == bytes) << name << " written or changed";
            }
            EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
            // Each file written is of its format.
            for (const std::string& w : written) {
                const std::string bytes = after.count(w) ? after.at(w) : std::string();
                switch (c.format) {
                    case Format::GsdPair: CheckPair(dir / w); break;
                    case Format::History: EXPECT_TRUE(!bytes.empty() && bytes.size() % 268 == 0) << bytes.size(); break;
                    case Format::Bmp: EXPECT_EQ(bytes.substr(0, 2), "BM"); break;
                    case Format::Csv:
                        EXPECT_FALSE(bytes.empty());
                        EXPECT_EQ(bytes.find('\0'), std::string::npos);
                        break;
                }
            }
            if (c.status) {
                std::string expect = "file saved : " + (dir / written[0]).string();
                if (c.twoFiles)
                    expect += " / " + (dir / written[1]).string();
                EXPECT_EQ(frame->StatusText().toStdString(), expect);
            }
        }
    }
}

// The replace question of the dialog the user meets, for a name typed
// beside files of that name: the memory list's Save As of "a.run2" asks
// about "a.run2.gsd" (No keeps the dialog open and every file as it was,
// Yes writes the pair and leaves "a.gsd"/"a.gsh" alone); the pixel count
// CSV of "a.txt" asks about "a.txt" and writes it.
TEST_F(SavedNamesTest, TheReplaceQuestionNamesTheFileWritten)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* typed;
        const char* asked;                 // the file the question names
        std::vector<std::string> changed;  // the files written
        std::vector<std::string> there;    // files there before
    };
    auto* memList = frame->findChild<CMemListView*>();
    ASSERT_TRUE(memList);
    const Case cases[] = {
        {"memory-list Save As",
         [&] {
             Fresh(false);
             memList->RefreshList();
             memList->saveAsButton->click();
         },
         "a.run2", "a.run2.gsd", {"a.run2.gsd", "a.run2.gsh"}, {"a.gsd", "a.gsh", "a.run2", "a.run2.gsd", "a.run2.gsh"}},
        {"Effective pixel num csv export",
         [&] {
             Fresh(false);
             frame->View()->OnCommand(ID_EXPORT_PIXEL_NUM_CSV);
         },
         "a.txt", "a.txt", {"a.txt"}, {"a.txt", "a.txt.csv", "a.csv"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = out.Path() / ("q" + std::to_string(++n));
        fs::create_directories(dir);
        for (const std::string& f : c.there) testenv::WriteFile(dir / f, "keep " + f);
        const auto before = testenv::FolderBytes(dir);
        std::vector<std::string> questions;
        bool openAfterNo = false;
        bool shown = false;
        guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            shown = true;
            auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText(QString::fromStdString((dir / c.typed).string()));
            ASSERT_TRUE(guitest::WaitFor([&] { return !dlg.selectedFiles().isEmpty(); }, 5000));
            for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
                guitest::WhenModal<QMessageBox>([&, answer](QMessageBox& box) {
                    questions.push_back(box.text().toStdString());
                    box.button(answer)->click();
                });
                static_cast<QDialog&>(dlg).accept();  // OK, as the button does
                if (answer == QMessageBox::No)
                    openAfterNo = dlg.isVisible();
            }
        });
        c.run();
        ASSERT_TRUE(shown);
        const std::string question = std::string(c.asked) + " already exists.\nDo you want to replace it?";
        EXPECT_EQ(questions, (std::vector<std::string>{question, question}));
        EXPECT_TRUE(openAfterNo);
        const auto after = testenv::FolderBytes(dir);
        for (const auto& [name, bytes] : after) {
            const bool written = std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end();
            EXPECT_EQ(written, before.count(name) == 0 || before.at(name) != bytes) << name;
        }
        EXPECT_EQ(after.size(), before.size());
    }
}

// The second reproducer: a processed measurement saved through "Select Save
// Data" under names without ".gsd", then the canvas: the canvas opens again
// with every measurement, read from the files written.
TEST_F(SavedNamesTest, CanvasSavedAfterSelectSaveDataOpensWithEveryMeasurement)
{
    // Another measurement, read from its own file.
    CRmData* other = Fresh(false);
    other->m_state = DATA_STATE_NEW;
    std::string otherPath = (out / "other.gsd").string();
    ASSERT_EQ(other->SaveGsd(otherPath, 1), 1);
    CRmData* d = Fresh(true);
    auto* memList = frame->findChild<CMemListView*>();
    ASSERT_TRUE(memList);
    memList->RefreshList();
    {
        const ScopedFileAnswers answers({(out / "recA_orig").string(), (out / "recA.v3").string()});
        guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (b->text() == "Refer")
                    b->click();
            dlg.accept();
        });
        memList->saveAsButton->click();
        ASSERT_EQ(answers.Requests().size(), 2u);
    }
    // The unprocessed copy's header is text, not the bytes of a data file.
    const std::string originalHeader = testenv::ReadFile(out / "recA_orig.gsh");
    EXPECT_FALSE(originalHeader.empty());
    EXPECT_EQ(originalHeader.find('\0'), std::string::npos);
    EXPECT_EQ(d->GetPath(), (out / "recA.v3.gsd").string());

    const fs::path rmg = out / "canvas.rmg";
    {
        const ScopedFileAnswers answers({rmg.string()});
        frame->OnCommand(ID_FILE_SAVE_AS);
    }
    ASSERT_TRUE(fs::exists(rmg));
    const std::size_t count = frame->View()->Doc().GetDataList().size();
    ASSERT_EQ(count, 2u);
    messages.Clear();
    {
        // A measurement whose file is not found would ask for it.
        const ScopedFileAnswers none(std::vector<std::optional<std::string>>{});
        frame->OpenCanvasFile(rmg.string());
        EXPECT_TRUE(none.Requests().empty()) << none.Requests().front().initialName;
    }
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    const auto& list = frame->View()->Doc().GetDataList();
    ASSERT_EQ(list.size(), count);
    bool found = false;
    for (const auto& m : list) {
        EXPECT_GT(m->GetFrameCount(), 0);
        found = found || m->GetPath() == (out / "recA.v3.gsd").string();
    }
    EXPECT_TRUE(found);
}

}  // namespace savednames
