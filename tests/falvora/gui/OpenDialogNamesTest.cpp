// The open dialogs of Falvora's windows, as a user types a name that names
// no file into the real dialog and presses Return: the dialog takes the
// name (no "File not found" of its own), and the window then does what it
// does with a file it cannot open: its own message naming the path, its
// fallback, or nothing at all.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgAPD_manual.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/frequency/gui/CDlgDFMap.h"
#include "analysis/frequency/gui/CDlgPhaseMap.h"
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"
#include "analysis/propagation/gui/CDlgTimeMap.h"
#include "analysis/spatial/gui/CDlgStripeMain.h"
#include "analysis/spatial/gui/CDlgWaveOfROI.h"
#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "canvas/gui/CDlgChangeBackImgBMP.h"
#include "derive/gui/CDlgAveraging.h"
#include "derive/gui/ExtractWindows.h"
#include "data/gui/CDlgImportAnaWave.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/Folders.h"
#include "platform/gui/QtFileDialogs.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace opendialognames {

namespace fs = std::filesystem;

// Searches the whole widget tree below the window and compares captions exactly, so mnemonics,
// doubled ampersands and line breaks must be given as the button stores them. With equal captions
// the first found wins; null means none, which callers must test before clicking.
QPushButton* ButtonOf(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

class OpenDialogNamesTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        // The base fixture starts first here and ends last in TearDown, so the frame lives wholly
        // inside its span.
        StartedAppTest::SetUp();
        frame = std::make_unique<CMainFrame>();
        frame->resize(1200, 900);
        frame->show();
        // The signal is a square wave that flips every 10 steps of k, with p % 3 setting the phase
        // and p % 7 an offset. For p = 4, k = 0 gives 100 + 300 + 68 = 468 and k = 10 gives 100 +
        // 0 + 68 = 168. The values stay within 100 to 502, so the cast to 16 bits loses nothing.
        apptest::AddMeasurement(*frame->View(), "opennames", "shown", 24, 20, 60, [](int k, int p) {
            return std::int16_t(100 + 300 * ((k / 10 + p % 3) % 2) + 17 * (p % 7));
        });
        // From here file questions go to real Qt dialogs, which the tests type into.
        filedialog::InstallQtFileDialogs(frame.get());
    }
    void TearDown() override
    {
        // The dialogs were installed with the frame's pointer, so they are taken out before the
        // frame goes. The view's windows are destroyed while the view still exists.
        filedialog::UninstallQtFileDialogs();
        frame->View()->Windows().DestroyAll();
        frame.reset();
        StartedAppTest::TearDown();
    }
    // Opens the window of a command (the APD window asks a question first).
    void Open(CommandId id)
    {
        // The question comes up inside OnCommand, so its answer has to be queued beforehand.
        if (id == ID_SHOW_APD_SINGLE)
            messages.QueueAnswer(msg::Answer::No);
        // A failed ASSERT leaves only this helper, not the case that called it; Click then checks
        // for itself that the window exists.
        ASSERT_TRUE(frame->View()->OnCommand(id));
        // Drops whatever was said while opening, so that a case compares only the messages caused
        // by its load.
        messages.Clear();
    }
    // Clicks the button `text` of a window of the view, once it shows.
    template <typename W>
    void Click(const QString& text)
    {
        W* w = frame->View()->Windows().Find<W>();
        ASSERT_TRUE(w);
        ASSERT_TRUE(guitest::WaitFor([&] { return w->isVisible(); }));
        QPushButton* b = ButtonOf(*w, text);
        ASSERT_TRUE(b) << text.toStdString();
        // Qt ignores click() on a disabled button, so without this check a greyed button would
        // show up only later, as a dialog that never came.
        ASSERT_TRUE(b->isEnabled()) << text.toStdString();
        // The cases check the outcome straight after this returns, so they rely on the handler,
        // file dialog included, having finished within the click.
        b->click();
    }

    testenv::TempDir out;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(OpenDialogNamesTest, ANameThatNamesNoFileGetsTheWindowsOwnOutcome)
{
    // Shared by the cases that count measurements: their run stores the count and their check
    // compares with it. It stands outside the table because the lambdas capture it by reference.
    std::size_t before = 0;
    struct Case {
        const char* what;
        const char* typed;  // in an empty folder
        // Must bring up exactly the file dialog that the loop has armed, and return once it has
        // been dealt with.
        std::function<void()> run;
        // The messages shown, "{}" standing for the path typed (none:
        // nothing shown).
        std::vector<std::string> said;
        // Extra check on the state left behind, given the full path typed; an empty function is
        // skipped.
        std::function<void(const std::string& path)> check;
    };
    const Case cases[] = {
        {"Color File Change", "gone.csv",
         [&] { frame->View()->OnCommand(ID_COLOR_FILE_CHANGE); },
         {" Error[APP 0105]: con not open Color table file.\n {}"},
         // The default table stands in.
         [&](const std::string&) { EXPECT_EQ(app.GetColorTableFile(), app.GetDefaultColorTableFile()); }},
        {"background BMP browse", "gone.bmp",
         [&] {
             // The handler is armed before the command, because a modal dialog holds OnCommand
             // until it closes. The browse click inside it then raises the file dialog armed by
             // the loop.
             guitest::WhenModal<CDlgChangeBackImgBMP>([](CDlgChangeBackImgBMP& dlg) {
                 auto* browse = dlg.findChild<QPushButton*>("1232");
                 ASSERT_TRUE(browse);
                 browse->click();
                 auto* edit = dlg.findChild<QLineEdit*>("1510");
                 auto* ok = dlg.findChild<QPushButton*>("1");
                 ASSERT_TRUE(edit && ok);
                 // The name is taken over although no picture was read: both sizes show as 0,
                 // padded to three characters, and OK stays enabled.
                 EXPECT_EQ(edit->text().toStdString(), "gone.bmp (  0x  0)");
                 EXPECT_TRUE(ok->isEnabled());
                 // Ends the modal dialog without accepting the missing picture; otherwise
                 // OnCommand would not return.
                 dlg.reject();
             });
             frame->View()->OnCommand(ID_IMPORT_BACK_BMP);
         },
         {},
         {}},
        {"activation Setup Load", "gone.set2",
         [&] {
             Open(ID_SHOW_ACTIVATION_MAP);
             Click<CDlgActivationMap>("Setup Load");
         },
         {"Error[DLG 0523]: File can not open! {}"},
         {}},
        {"activation Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_ACTIVATION_MAP);
             Click<CDlgActivationMap>("Load CSV File");
         },
         {},
         [&](const std::string& path) { EXPECT_NE(app.GetActivationMapColorFile(), path); }},
        {"APD Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_APD_SINGLE);
             Click<CDlgAPD>("Load CSV File");
         },
         {},
         {}},
        {"APD manual Load CSV", "gone.csv",
         [&] {
             Open(ID_SHOW_APD_SINGLE);
             // The doubled ampersand is Qt's escape for a literal one. text() returns it
             // unconverted, so the caption looked for must contain both.
             Click<CDlgAPD>("Modify Activation time && Replarization time by manual.\n(if it is necessary.)");
             CDlgAPD_manual* manual = nullptr;
             // The manual window is looked for among the application's top-level widgets;
             // qobject_cast gives null for those of another type.
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* m = qobject_cast<CDlgAPD_manual*>(w))
                     manual = m;
             ASSERT_TRUE(manual);
             ASSERT_TRUE(guitest::WaitFor([&] { return manual->isVisible(); }));
             QPushButton* load = ButtonOf(*manual, "Load CSV");
             ASSERT_TRUE(load);
             load->click();
         },
         {"Error[DLG(APD) 0639]: file open error! {}"},
         {}},
        {"APD multi Load pt", "gone.csv",
         [&] {
             Open(ID_SHOW_APD_MULTI);
             Click<CDlgAPD2>("Load pt");
         },
         {"Error[DLG 0605]: File can not open! {}"},
         {}},
        {"Wave Of ROI/Line Load pt", "gone",
         [&] {
             // The name typed has no extension, and the message must name exactly that path, so a
             // suffix added by the dialog would fail this case.
             Open(ID_SHOW_ROI_WAVE_WINDOW);
             Click<CDlgWaveOfROI>("Load pt");
         },
         {"Error[DLG 0605]: File can not open! {}"},
         {}},
        {"stripe Setup Load", "gone.set",
         [&] {
             Open(ID_SHOW_STRIPE_WINDOW);
             Click<CDlgStripeMain>("Setup Load");
         },
         {"Error[DLG 0522]: File can not open! {}"},
         {}},
        {"time-constant Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_TIME_CONST);
             Click<CDlgTimeConst>("Load CSV File");
         },
         {},
         {}},
        {"slope Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_SLOPE_MAP);
             Click<CDlgSlopeMap>("Load CSV File");
         },
         {},
         {}},
        {"rise-time Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_TRISE_MAP);
             Click<CDlgTRiseMap>("Load CSV File");
         },
         {},
         {}},
        {"DF Load Color File", "gone.csv",
         [&] {
             Open(ID_SHOW_DF_MAP);
             Click<CDlgDFMap>("Load Color File");
         },
         {},
         {}},
        {"phase Load CSV File", "gone.csv",
         [&] {
             Open(ID_SHOW_PHASE_MAP);
             Click<CDlgPhaseMap>("Load CSV File\nfor Color Table");
         },
         {},
         {}},
        {"timing Load csv File", "gone.csv",
         [&] {
             Open(ID_SHOW_TIMING_MAP);
             Click<CDlgTimeMap>("Load csv File");
         },
         {},
         // The path is kept, the table stays.
         [&](const std::string& path) { EXPECT_EQ(app.GetTimeMapColorFile(), path); }},
        {"region Load polygon data", "gone.csv",
         [&] {
             Open(ID_EXTRACT_ROI);
             Click<CDlgRemoveROI>("Load\npolygon data");
         },
         {"Error[DLG 0660]: File can not open! {}"},
         {}},
        {"Hist Load", "gone.hst",
         [&] {
             // This button sits on a page inside the frame, so no command opens a window first and
             // the page is found as a child of the frame.
             auto* page = frame->findChild<CCalcView*>();
             ASSERT_TRUE(page);
             QPushButton* load = ButtonOf(*page, "Hist Load");
             ASSERT_TRUE(load);
             load->click();
         },
         {},
         {}},
        {"analog wave CSV import", "gone.csv",
         [&] {
             before = frame->View()->Doc().GetDataList().size();
             // Accepts the import's own dialog, while the file dialog is served by the loop's
             // handler. The message expected below has no "{}", so it is compared literally,
             // without the path.
             guitest::WhenModal<CDlgImportAnaWave>([](CDlgImportAnaWave& dlg) { dlg.accept(); });
             frame->View()->OnCommand(ID_IMPORT_ANALOG_WAVE_CSV);
         },
         {"Error[RM 0370]: can not file open! + strFileName"},
         // The new measurement is added all the same.
         [&](const std::string&) { EXPECT_EQ(frame->View()->Doc().GetDataList().size(), before + 1); }},
        {"Averaging Add", "gone",
         [&] {
             guitest::WhenModal<CDlgAveraging>([](CDlgAveraging& dlg) {
                 QPushButton* add = ButtonOf(dlg, "Add");
                 ASSERT_TRUE(add);
                 add->click();
                 // Add leaves the averaging dialog open after the failed file, so it is rejected
                 // here to let the command return.
                 dlg.reject();
             });
             frame->View()->OnCommand(ID_AVERAGING);
         },
         {"Error[DLG 0536]:Header File can not open!\n {}"},
         {}},
        {"File > Open", "gone",
         [&] { frame->OnCommand(ID_FILE_OPEN); },
         {std::string(CMainFrame::kOpenTakesCanvasFiles) + "{}"},
         {}},
        // The canvas stays: no question, nothing read.
        {"File > Open, a canvas name", "gone.rmg",
         [&] {
             // Counted afresh, since the analog wave case above has added a measurement.
             before = frame->View()->Doc().GetDataList().size();
             frame->OnCommand(ID_FILE_OPEN);
         },
         {"Error[VIEW 0103]: The canvas file cannot be found: {}"},
         [&](const std::string&) {
             EXPECT_EQ(frame->View()->Doc().GetDataList().size(), before);
             // Guards the comparison above: on an empty canvas an unchanged count would prove
             // nothing.
             EXPECT_GT(before, 0u);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new numbered folder per case, so the second case types <out>/2/gone.bmp. Several cases
        // share a file name, and distinct folders keep a path remembered from an earlier case from
        // passing for this one's. The folder is created so that only the file is missing.
        const fs::path dir = out.Path() / std::to_string(++n);
        fs::create_directories(dir);
        const std::string path = (dir / c.typed).string();
        messages.Clear();
        guitest::TypedName typed;
        // Armed before the run, which blocks while the dialog is up. The handler reports into
        // `typed`, which therefore has to outlive the run.
        guitest::WhenFileDialogTypes(path, typed);
        c.run();
        EXPECT_TRUE(typed.shown);
        // Return must close the dialog at once; if it stays open, the warning it raised is
        // printed.
        EXPECT_TRUE(typed.closed) << typed.warning;
        EXPECT_EQ(typed.warning, "");
        std::vector<std::string> said;
        for (std::string s : c.said) {
            // Works on a copy and fills in the first "{}" only; a text without one stays as it is.
            if (const std::size_t at = s.find("{}"); at != std::string::npos)
                s.replace(at, 2, path);
            said.push_back(s);
        }
        // The whole list is compared, so an additional message fails as well, and an empty `said`
        // demands silence.
        EXPECT_EQ(messages.Messages(), said);
        if (c.check)
            c.check(path);
        // A failed load must not leave a file behind under the typed name.
        EXPECT_FALSE(fs::exists(path));
        // Closes the case's windows so that the next Find meets a newly opened one; the activation
        // map, for example, is used by two cases.
        frame->View()->Windows().DestroyAll();
    }
}

// Averaging's Add opens with the remembered text in its name field as it
// stands: the last path added (in its folder), or at first the default
// "*.gsd" of the data root, which names no file and leaves the dialog open.
TEST_F(OpenDialogNamesTest, AveragingAddOpensWithTheRememberedText)
{
    const fs::path last = out.Path() / "rec1.gsd";
    // The content is irrelevant here, as the file is never loaded; it only has to exist.
    testenv::WriteFile(last, "x");
    // The order matters: the profile entry written for the second case is not taken back, so the
    // case without one must come first.
    struct Case {
        std::string remembered;  // "AveDirName" ("": none)
        std::string field;
        fs::path folder;
    } cases[] = {
        {"", "*.gsd", folders::DataRoot()},
        {last.string(), "rec1.gsd", out.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        if (!c.remembered.empty())
            app.GetProfile().WriteString("Tarqo", "AveDirName", c.remembered);
        std::string field, folder;
        bool stayed = false;
        // Both handlers are armed before the command: the averaging dialog comes up first, and its
        // Add click raises this file dialog within it.
        guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            // Field and folder are read before Return is pressed, as they stand when the dialog
            // opens.
            field = name->text().toStdString();
            folder = dlg.directory().absolutePath().toStdString();
            // Return on the pattern: no file is answered.
            std::string warning;
            // Return is tried on the pattern only; with "rec1.gsd" in the field it would pick an
            // existing file. ReturnReadingWarnings tells whether the dialog closed, hence the
            // negation.
            if (c.remembered.empty())
                stayed = !guitest::ReturnReadingWarnings(dlg, name, warning);
            // A dialog still open would block the Add click, so it is cancelled.
            if (dlg.isVisible())
                dlg.reject();
        });
        guitest::WhenModal<CDlgAveraging>([](CDlgAveraging& dlg) {
            QPushButton* add = ButtonOf(dlg, "Add");
            ASSERT_TRUE(add);
            add->click();
            dlg.reject();
        });
        frame->View()->OnCommand(ID_AVERAGING);
        EXPECT_EQ(field, c.field);
        // Symbolic links in the expected folder are resolved before comparing, since a temporary
        // folder may be reached through one.
        EXPECT_EQ(folder, fs::weakly_canonical(c.folder).string());
        if (c.remembered.empty())
            EXPECT_TRUE(stayed);
        EXPECT_TRUE(messages.Messages().empty());
        messages.Clear();
    }
}

// A canvas whose recording has moved asks for it again while the name typed
// opens nothing: a name that names no file brings the dialog back, and
// Cancel then ends the canvas's read with its message.
TEST_F(OpenDialogNamesTest, AMovedRecordingIsAskedForAgainWhileTheNameOpensNothing)
{
    CRmData* d = frame->View()->GetCurrentData();
    ASSERT_TRUE(d);
    const fs::path gsd = out.Path() / "moved.gsd";
    d->m_state = DATA_STATE_NEW;
    std::string saved = gsd.string();
    // Gives the measurement a recording on disk, for the canvas saved below to refer to.
    ASSERT_EQ(d->SaveGsd(saved, 1), 1);
    const fs::path rmg = out.Path() / "canvas.rmg";
    // Save As is answered from a prepared list instead of a real dialog. The Qt dialogs come back
    // only after that list's scope has ended.
    filedialog::UninstallQtFileDialogs();
    {
        const filedialog::ScopedFileAnswers answers({rmg.string()});
        frame->OnCommand(ID_FILE_SAVE_AS);
    }
    filedialog::InstallQtFileDialogs(frame.get());
    ASSERT_TRUE(fs::exists(rmg));
    // Both files of the recording go, while the canvas that refers to it stays.
    fs::remove(gsd);
    fs::remove(out.Path() / "moved.gsh");
    messages.Clear();
    const std::string typed = (out.Path() / "gone.gsd").string();
    std::vector<std::string> proposed;
    bool cancelled = false;
    guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        proposed.push_back(dlg.findChild<QLineEdit*>("fileNameEdit")->text().toStdString());
        // The next dialog: the same question again, cancelled.
        guitest::WhenModal<QFileDialog>([&](QFileDialog& again) {
            proposed.push_back(again.findChild<QLineEdit*>("fileNameEdit")->text().toStdString());
            again.reject();
            cancelled = true;
        });
        auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        // The list's selection is cleared before the name is set, so the typed name is the last
        // thing put into the field.
        for (QAbstractItemView* list : dlg.findChildren<QAbstractItemView*>())
            if (list->selectionModel())
                list->selectionModel()->clearSelection();
        name->setText(QString::fromStdString(typed));
        std::string warning;
        // The dialog itself must accept the missing name without a warning; asking again is left
        // to the canvas's read.
        EXPECT_TRUE(guitest::ReturnReadingWarnings(dlg, name, warning));
        EXPECT_EQ(warning, "");
    });
    // Returns only after both dialogs have been dealt with, so the results can be checked directly
    // below.
    frame->OpenCanvasFile(rmg.string());
    EXPECT_TRUE(cancelled);
    // The first dialog proposes the recording's old name, the second the name just typed, both
    // without their folder.
    EXPECT_EQ(proposed, (std::vector<std::string>{"moved.gsd", "gone.gsd"}));
    // One message in all: the name that opened nothing brings none of its own.
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[VIEW 0157]:RMG File Data Part Error!"});
}

}  // namespace opendialognames
