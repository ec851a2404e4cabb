// Every kind of save from the memory list, then the Calculation page: its
// history list, "Undo" and "All Clear" show what the measurement now holds,
// and Undo gives back the frames it names. A save that leaves the measurement
// on the file it wrote starts it afresh from that file (no history, no undo);
// any other save keeps the history and the undo. "Select Save Data" answered
// with no box ticked empties the status line.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "export/MovieExportChoices.h"
#include "export/gui/CDlgMultiExport.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/RecordingPeer.h"
#include "support/TestEnv.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDlgSelectDataSave.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> Frames(const CRmData& d)
{
    return std::vector<std::int16_t>(d.m_frames, d.m_frames + d.m_frameBytes / 2);
}

std::int16_t Value(int k, int p)
{
    return std::int16_t(200 + k * 11 + p % 13);
}

class SaveAndUndoTest : public StartedAppTest {
protected:
    // A .gsd file of 12 x 10 pixels and 5 frames, written as a user's file.
    fs::path WriteGsd(const std::string& stem)
    {
        const fs::path path = dir / (stem + ".gsd");
        CRmData d((dir / (stem + ".rsh")).string());
        RmGeometry& g = d.m_geometry;
        g.width = g.roiWidth = 12;
        g.height = g.roiHeight = 10;
        g.frameCount = 5;
        g.averaging = 1;
        g.valueScale = 1;
        g.samplingTime = 1;
        d.m_info.endFrame = 4;
        d.m_info.mappingName = "sav" + std::to_string(::getpid()) + "_w" + stem;
        EXPECT_EQ(d.AllocateFrames(12, 10, 5), 1);
        for (int k = 0; k < 5; ++k)
            for (int p = 0; p < 120; ++p) d.m_frames[k * 120 + p] = Value(k, p);
        std::string p = path.string();
        EXPECT_EQ(d.SaveGsd(p, 0), 1);
        return path;
    }
    // Shows the main window with its calculation page in front; the page.
    static CCalcView* ShowWithCalculationPage(CMainFrame& frame)
    {
        frame.resize(1200, 900);
        frame.show();
        static_cast<CInfoSheet*>(frame.InfoView())->ShowPage(CInfoSheet::CalculationPage);
        return frame.findChild<CCalcView*>();
    }
    testenv::TempDir dir;
};

constexpr const char* kRefusal =
    "Error[VIEW 0188]: The export file is the measurement's own data file! Nothing is written.\n";

}  // namespace

TEST_F(SaveAndUndoTest, ThePageShowsWhatEachSaveLeavesAndUndoGivesItBack)
{
    enum class Origin { File, New, Derived };
    enum class Save { Save, SaveAsNewFile, SelectBoth, SelectOriginal, SelectNeither };
    const struct {
        const char* what;
        Origin origin;
        Save save;
        bool afresh;         // the history and undo are gone after the save
        const char* status;  // {P} the processed file, {O} the unprocessed one, {N} the new file
    } cases[] = {
        {"Save over the data's own file", Origin::File, Save::Save, true, "file saved : {F}"},
        {"Save As of loaded data to a new file", Origin::File, Save::SaveAsNewFile, false, "file saved : {N}"},
        {"first Save As of derived (CALC) data", Origin::Derived, Save::SaveAsNewFile, true, "file saved : {N}"},
        {"Select Save Data, both ticked", Origin::New, Save::SelectBoth, true, "file saved : {P} / {O}"},
        {"Select Save Data, only the unprocessed data", Origin::New, Save::SelectOriginal, false, " / {O}"},
        {"Select Save Data, nothing ticked", Origin::New, Save::SelectNeither, false, ""},
    };
    CMainFrame frame;
    CCalcView* page = ShowWithCalculationPage(frame);
    CTarqoView& view = *frame.View();
    auto* memList = frame.findChild<CMemListView*>();
    ASSERT_TRUE(memList && page);
    auto* history = page->findChild<QListWidget*>("1093");
    auto* undo = page->findChild<QPushButton*>("1175");
    auto* allClear = page->findChild<QPushButton*>("1090");
    auto* inverse = page->findChild<QPushButton*>("1187");
    ASSERT_TRUE(history && undo && allClear && inverse);

    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = "case" + std::to_string(++n);
        CRmData* d = nullptr;
        if (c.origin == Origin::File) {
            const fs::path file = WriteGsd(stem);
            view.OpenDataFile(file.string());
            d = view.GetCurrentData();
            ASSERT_TRUE(d);
            ASSERT_EQ(d->m_state, DATA_STATE_FILE);
        } else {
            d = apptest::AddMeasurement(view, "sav", stem, 12, 10, 5, Value);
            ASSERT_TRUE(d);
            d->SetPath((dir / (stem + ".rsh")).string());
            d->m_state = c.origin == Origin::New ? DATA_STATE_NEW : DATA_STATE_DERIVED;
        }
        memList->RefreshList();
        page->RefreshForSelection();

        // Two steps: the second one can be undone.
        inverse->click();
        const std::vector<std::int16_t> afterFirst = Frames(*d);
        inverse->click();
        const std::vector<std::int16_t> afterSecond = Frames(*d);
        ASSERT_EQ(history->count(), 2);
        ASSERT_TRUE(undo->isEnabled());
        ASSERT_TRUE(allClear->isEnabled());

        frame.SetStatusText("file saved : an earlier file");
        const fs::path newFile = dir / (stem + "_new.gsd");
        const std::string ownFile = d->GetPath();
        const std::string processed = (dir / (stem + "_proc.gsd")).string();
        const std::string original = (dir / (stem + ".gsd")).string();
        switch (c.save) {
            case Save::Save:
                ASSERT_TRUE(memList->saveButton->isEnabled());
                memList->saveButton->click();
                break;
            case Save::SaveAsNewFile: {
                filedialog::ScopedFileAnswers answers({newFile.string()});
                memList->saveAsButton->click();
                ASSERT_EQ(answers.Requests().size(), 1u);
                break;
            }
            default: {
                bool asked = false;
                guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
                    asked = true;
                    dlg.originalBox->setChecked(c.save != Save::SelectNeither);
                    dlg.processedBox->setChecked(c.save == Save::SelectBoth);
                    dlg.accept();
                });
                memList->saveAsButton->click();
                ASSERT_TRUE(asked);
                break;
            }
        }
        std::string want = c.status;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{P}", processed},
                                         {"{O}", original},
                                         {"{N}", newFile.string()},
                                         {"{F}", ownFile}})
            if (const std::size_t at = want.find(mark); at != std::string::npos)
                want.replace(at, mark.size(), path);
        EXPECT_EQ(frame.StatusText().toStdString(), want);
        if (c.origin == Origin::New) {
            // The unprocessed file comes from the original copy, written
            // before the measurement moves to the processed file.
            EXPECT_EQ(fs::exists(original), c.save != Save::SelectNeither);
            EXPECT_EQ(fs::exists(processed), c.save == Save::SelectBoth);
        }
        EXPECT_EQ(Frames(*d), afterSecond);  // a save changes no frame

        // The page shows the history the data now has, and its buttons act.
        const int left = c.afresh ? 0 : 2;
        EXPECT_EQ(int(d->m_history.size()), left);
        EXPECT_EQ(history->count(), left);
        EXPECT_EQ(undo->isEnabled(), !c.afresh);
        EXPECT_EQ(allClear->isEnabled(), !c.afresh);
        EXPECT_EQ(page->findChild<QLabel*>("1007")->text().toStdString(), d->GetName());

        undo->click();
        EXPECT_EQ(Frames(*d), c.afresh ? afterSecond : afterFirst);
        EXPECT_EQ(history->count(), c.afresh ? 0 : 1);
        EXPECT_FALSE(undo->isEnabled());

        // The next step starts a history of its own on the saved frames.
        if (c.afresh) {
            inverse->click();
            EXPECT_EQ(history->count(), 1);
            EXPECT_FALSE(undo->isEnabled());
            ASSERT_TRUE(allClear->isEnabled());
            allClear->click();
            EXPECT_EQ(Frames(*d), afterSecond);  // as saved
            EXPECT_EQ(history->count(), 0);
        }
        EXPECT_TRUE(messages.Messages().empty());
        messages.Clear();
    }
}

// "Select Save Data" with both boxes ticked and one file named twice (typed
// alike, with and without the default extension, or through another
// folder): refused before anything is written, so that the measurement is
// never left on a file that holds its unprocessed frames. Nothing is
// written, and the measurement keeps its history and its undo.
TEST_F(SaveAndUndoTest, SelectSaveDataRefusesOneFileForBothDataAndWritesNothing)
{
    const struct {
        const char* what;
        const char* original;
        const char* processed;
    } cases[] = {
        {"one name typed in both edits", "same1", "same1"},
        {"with and without the default extension", "same1.gsd", "same1"},
        {"through another folder", "sub/../same1", "same1.gsd"},
    };
    fs::create_directory(dir / "sub");
    CMainFrame frame;
    CCalcView* page = ShowWithCalculationPage(frame);
    CTarqoView& view = *frame.View();
    auto* memList = frame.findChild<CMemListView*>();
    ASSERT_TRUE(memList && page);
    auto* inverse = page->findChild<QPushButton*>("1187");
    ASSERT_TRUE(inverse);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = "same" + std::to_string(++n);
        CRmData* d = apptest::AddMeasurement(view, "sav", stem, 12, 10, 5, Value);
        ASSERT_TRUE(d);
        d->SetPath((dir / (stem + ".rsh")).string());
        d->m_state = DATA_STATE_NEW;
        memList->RefreshList();
        page->RefreshForSelection();
        inverse->click();
        inverse->click();
        const std::vector<std::int16_t> processed = Frames(*d);
        frame.SetStatusText("file saved : an earlier file");
        bool asked = false;
        guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
            asked = true;
            dlg.originalBox->setChecked(true);
            dlg.processedBox->setChecked(true);
            dlg.originalEdit->setText(c.original);
            dlg.processedEdit->setText(c.processed);
            dlg.accept();
        });
        memList->saveAsButton->click();
        ASSERT_TRUE(asked);
        EXPECT_EQ(messages.Messages(),
                  (std::vector<std::string>{"Error[VIEW 0106]: The original data and the calculation process "
                                            "data would be one file! Nothing is written.\n" +
                                            (dir / "same1.gsd").string()}));
        messages.Clear();
        EXPECT_FALSE(fs::exists(dir / "same1.gsd"));
        EXPECT_FALSE(fs::exists(dir / "same1.gsh"));
        EXPECT_EQ(frame.StatusText().toStdString(), "file saved : an earlier file");
        EXPECT_EQ(d->m_state, DATA_STATE_NEW);
        EXPECT_EQ(d->m_history.size(), 2u);
        EXPECT_TRUE(d->HasOriginalCopy());
        EXPECT_EQ(Frames(*d), processed);
    }
}

// Every save whose file the user names refuses a file an open measurement
// was read from, the other file of its .gsd/.gsh pair included: the Control
// page's "Partial Save" and "Movie Export", the Calculation page's "Hist
// Save" and the canvas's Save As, each answered with the recording or its
// header. The message names the file, and the folder stays byte for byte.
TEST_F(SaveAndUndoTest, EveryUserNamedSaveRefusesTheFilesOfAnOpenRecording)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    const fs::path recording = WriteGsd("rec");
    view.OpenDataFile(recording.string());
    ASSERT_TRUE(view.GetCurrentData());
    auto* control = frame.findChild<CControlView*>();
    auto* page = frame.findChild<CCalcView*>();
    ASSERT_TRUE(control && page);
    auto* histSave = page->findChild<QPushButton*>("1429");
    ASSERT_TRUE(histSave);
    const fs::path header = dir / "rec.gsh";
    ASSERT_TRUE(fs::exists(header));
    const struct {
        const char* what;
        fs::path answer;
        std::function<void()> save;
    } cases[] = {
        {"Partial Save over the recording", recording, [&] { control->partialSave->click(); }},
        {"Movie Export (Simple CSV) over its header", header,
         [&] {
             exporting::RememberedMovieExportChoices() = exporting::MovieExportChoices{};
             exporting::RememberedMovieExportChoices().format = exporting::EXPORT_FORMAT_SIMPLE_CSV;
             guitest::WhenModal<CDlgMultiExport>(
                 [](CDlgMultiExport& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
             control->movieExport->click();
         }},
        {"Hist Save over its header", header, [&] { histSave->click(); }},
        {"the canvas's Save As over the recording", recording, [&] { frame.OnCommand(ID_FILE_SAVE_AS); }},
    };
    const auto before = testenv::FolderBytes(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filedialog::ScopedFileAnswers answers({c.answer.string()});
        c.save();
        EXPECT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(messages.Messages(), (std::vector<std::string>{kRefusal + c.answer.string()}));
        messages.Clear();
        EXPECT_EQ(testenv::FolderBytes(dir.Path()), before);
    }
}

namespace {

ino_t InodeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs rmcalc and waits for it without running this program's event loop,
// as a user's shell would run it right after the save.
int RunRmcalcAtOnce(const std::vector<std::string>& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    p.start(QString::fromStdString((testenv::BuildDir() / "bin" / "rmcalc").string()), list);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// The memory list's Save of a pair Falvora has open: while another program
// holds the pair it is refused with a message that names that program, and
// nothing is written; once no other program holds it, Save replaces both
// files, and they stay held by Falvora: an rmcalc export onto either file,
// run right after the save, is refused and leaves the saved file as it is.
TEST_F(SaveAndUndoTest, SaveOfAPairAnotherProgramHoldsIsRefusedAndASavedPairStaysHeld)
{
    CMainFrame frame;
    CCalcView* page = ShowWithCalculationPage(frame);
    CTarqoView& view = *frame.View();
    auto* memList = frame.findChild<CMemListView*>();
    ASSERT_TRUE(memList && page);
    auto* inverse = page->findChild<QPushButton*>("1187");
    ASSERT_TRUE(inverse);
    const fs::path heart = WriteGsd("heart");
    const fs::path heartGsh = dir / "heart.gsh";
    const fs::path base = WriteGsd("base");
    // The files as opened are kept, so that no file a save makes gets the
    // identity one of them was first published with.
    testenv::TempDir kept;
    fs::create_hard_link(heart, kept / "heart.gsd");
    fs::create_hard_link(heartGsh, kept / "heart.gsh");
    view.OpenDataFile(heart.string());
    ASSERT_TRUE(view.GetCurrentData());
    const std::string ownFile = view.GetCurrentData()->GetPath();
    memList->RefreshList();
    page->RefreshForSelection();
    guitest::Spin(100);  // the open files are made known from the event loop
    inverse->click();

    {
        testenv::RecordingPeer peer({heart.string(), heartGsh.string()});
        ASSERT_TRUE(peer.Ready());
        const auto before = testenv::FolderBytes(dir.Path());
        frame.SetStatusText("an earlier status");
        ASSERT_TRUE(memList->saveButton->isEnabled());
        memList->saveButton->click();
        EXPECT_EQ(messages.Messages(),
                  (std::vector<std::string>{"Error[VIEW 0189]: The file is a recording open in recording_peer (process " +
                                            std::to_string(peer.Pid()) + ")! Nothing is written.\n" +
                                            ownFile}));
        EXPECT_EQ(testenv::FolderBytes(dir.Path()), before);
        EXPECT_EQ(frame.StatusText().toStdString(), "an earlier status");
        messages.Clear();
    }

    const ino_t oldData = InodeOf(heart), oldHeader = InodeOf(heartGsh);
    memList->saveButton->click();
    EXPECT_EQ(frame.StatusText().toStdString(), "file saved : " + ownFile);
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_NE(InodeOf(heart), oldData);
    ASSERT_NE(InodeOf(heartGsh), oldHeader);
    const auto saved = testenv::FolderBytes(dir.Path());
    for (const fs::path& target : {heart, heartGsh}) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(RunRmcalcAtOnce({base.string(), "-", "export-wave-csv", "csv=" + target.string()}), 1);
        EXPECT_EQ(testenv::FolderBytes(dir.Path()), saved);
    }
}
