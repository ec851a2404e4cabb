// Nothing is lost without the user's word: every way the canvas goes (exit
// by menu, the window manager's close, the end of the desktop session, File
// Open, a recent file, a dropped canvas file, an open request of another
// program) asks "Warning : Canvas is closed without saving." while work is
// unsaved; Cancel leaves program and canvas as they were, OK goes on, and
// nothing is asked when everything is saved (a Canvas Redraw changes
// nothing to save). A canvas file that fails to read leaves an untitled
// canvas that Save never writes over the file, and a recent file that cannot
// be read leaves the list. New then Cancel keeps the canvas but leaves the
// document untitled, so that Save asks for a name, and closes the acquisition
// window and the sequencer before it asks. A canvas file named in capitals opens by every
// path. A step whose second file is away when the canvas is read stays in
// the history and is saved again.
#include "StartedAppTest.h"
#include "CanvasMeasurement.h"
#include "OpenPaths.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/PipeSenders.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "canvas/CRmText.h"
#include "data/CRmData.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"
#include "platform/RawFile.h"
#include "processing/gui/CCalcView.h"
#include "view/gui/CInfoSheet.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "view/CTarqoDoc.h"
#include "view/UnsavedWork.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CTarqoView.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuestion = "Warning : Canvas is closed without saving.";

// The kinds of work a user may have on the canvas.
enum class Work { Nothing, Processed, Received, Acquired, Derived, CanvasOnly };

const char* Name(Work w)
{
    switch (w) {
        case Work::Nothing: return "nothing unsaved";
        case Work::Processed: return "processed";
        case Work::Received: return "received";
        case Work::Acquired: return "acquired";
        case Work::Derived: return "derived";
        case Work::CanvasOnly: return "canvas-only change";
    }
    return "";
}

constexpr Work kAllWork[] = {Work::Nothing, Work::Processed, Work::Received,
                             Work::Acquired, Work::Derived, Work::CanvasOnly};

// What "the canvas as it was" means: the same measurements (objects, names,
// first frame values, histories), texts, lines, flag, file and title.
struct CanvasState {
    std::vector<const CRmData*> data;
    std::vector<std::string> names;
    std::vector<std::int16_t> firstValues;
    std::vector<std::size_t> histories;
    std::size_t texts = 0, lines = 0;
    int modified = 0;
    std::string path, title;
    bool operator==(const CanvasState&) const = default;
};

CanvasState StateOf(CMainFrame& frame)
{
    CanvasState s;
    CTarqoView& view = *frame.View();
    for (const auto& d : view.Doc().GetDataList()) {
        s.data.push_back(d.get());
        s.names.push_back(d->GetName());
        s.firstValues.push_back(d->m_frames ? d->m_frames[0] : std::int16_t(0));
        s.histories.push_back(d->m_history.size());
    }
    s.texts = view.Doc().GetTextList().size();
    s.lines = view.Doc().GetLineList().size();
    s.modified = view.m_modified;
    s.path = CCanvasDocument::Of(view).PathName();
    s.title = frame.windowTitle().toStdString();
    return s;
}

using apptest::DropFrame;
using apptest::SendOpenRequest;

class UnsavedWorkTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        app.m_currentUser = "anna";
        stem = "nl" + std::to_string(::getpid());
    }

    // A shown main window whose canvas holds one measurement saved as .gsd
    // and one text, both in the canvas file "base.rmg"; "other.rmg" holds
    // the same canvas. Nothing is unsaved.
    std::unique_ptr<CMainFrame> SavedCanvas()
    {
        std::unique_ptr<CMainFrame> frame = std::make_unique<DropFrame>();
        frame->show();
        CTarqoView& view = *frame->View();
        CRmData* d = apptest::AddMeasurement(view, "nl", "rec", 6, 4, 5,
                                             [](int k, int p) { return std::int16_t(10 * k + p); });
        std::string gsd = (root.Root() / (stem + "_rec.gsd")).string();
        EXPECT_EQ(d->SaveGsd(gsd, 1), 1);
        auto text = std::make_unique<CRmText>(QPoint(40, 700), "heart 7");
        view.Doc().AppendText(std::move(text));
        CCanvasDocument& doc = CCanvasDocument::Of(view);
        EXPECT_TRUE(doc.SaveTo(other.string()));
        EXPECT_TRUE(doc.SaveTo(base.string()));
        EXPECT_FALSE(view::HasUnsavedWork(view.Doc()));
        messages.Clear();
        return frame;
    }

    // Makes work of kind `w` through the program's own paths. Work whose
    // measurement no canvas file keeps is followed by File Save of the
    // canvas, so that only the measurement itself is unsaved.
    void MakeWork(CMainFrame& frame, Work w)
    {
        CTarqoView& view = *frame.View();
        CRmData* saved = view.Doc().GetDataList().front().get();
        switch (w) {
            case Work::Nothing: break;
            case Work::Processed: {
                // "Inverse" on the Calculation page.
                auto* page = frame.findChild<CCalcView*>();
                ASSERT_TRUE(page);
                auto* inverse = page->findChild<QPushButton*>("1187");
                ASSERT_TRUE(inverse);
                ASSERT_TRUE(inverse->isEnabled());
                inverse->click();
                ASSERT_EQ(saved->m_history.size(), 1u);
                break;
            }
            case Work::Received: {
                ASSERT_TRUE(frame.OnCommand(ID_ACCEPT_HX02_DATA));
                {
                    const fs::path folder = folders::RuntimeFolder();
                    pipefx::Sender sender(folder / "Falvora02", folder / "HX02AcceptData");
                    ASSERT_GE(sender.stream, 0);
                    sender.Send(pipefx::HxRecording(
                        false, {{"/runs/" + stem + "_sent.dmn", pipefx::Body(8, 6, 3, 1, 2)}}));
                    ASSERT_TRUE(guitest::WaitFor(
                        [&] { return view.Doc().GetDataList().size() == 2; }, 5000));
                }
                ASSERT_TRUE(frame.OnCommand(ID_ACCEPT_HX02_DATA));  // the receiver stops
                SaveCanvas(frame);
                break;
            }
            case Work::Acquired: {
                // A new recording as the acquisition puts it on the canvas:
                // origin new, its file not written yet.
                CRmData* acquired = apptest::AddMeasurement(
                    view, "nl", "acq", 6, 4, 3, [](int k, int p) { return std::int16_t(k + p); });
                acquired->SetPath("/acq/" + stem + "_acq.dmn");
                acquired->m_extension = ".dmn";
                ASSERT_EQ(acquired->m_state, DATA_STATE_NEW);
                SaveCanvas(frame);
                break;
            }
            case Work::Derived:
                ASSERT_TRUE(frame.OnCommand(ID_BINNING_2X2));
                ASSERT_EQ(view.Doc().GetDataList().size(), 2u);
                ASSERT_EQ(view.Doc().GetDataList().back()->m_state, DATA_STATE_DERIVED);
                SaveCanvas(frame);
                break;
            case Work::CanvasOnly: {
                // "Delete Text" on the canvas's text.
                CRmText* text = view.Doc().GetTextList().front().get();
                view.Doc().SetCurrentText(text);
                view.Doc().SelectedTexts().push_back(text);
                ASSERT_TRUE(frame.OnCommand(ID_TEXT_DELETE));
                ASSERT_TRUE(view.Doc().GetTextList().empty());
                break;
            }
        }
        // A step redraws the canvas and so sets its flag too; received,
        // acquired and derived measurements are unsaved through their
        // origin alone, after the canvas was saved without them.
        EXPECT_EQ(view.m_modified != 0, w == Work::CanvasOnly || w == Work::Processed) << Name(w);
        EXPECT_EQ(view::HasUnsavedWork(view.Doc()), w != Work::Nothing) << Name(w);
        messages.Clear();
    }

    void SaveCanvas(CMainFrame& frame)
    {
        ASSERT_TRUE(frame.OnCommand(ID_FILE_SAVE));
        ASSERT_EQ(CCanvasDocument::Of(*frame.View()).PathName(), base.string());
    }

    // Runs `leave` on a canvas with each kind of work, answering the
    // question with Cancel, then with OK; `left` tells whether the canvas
    // or the program has gone.
    void ForEveryKindOfWork(const std::function<void(CMainFrame&)>& leave,
                            const std::function<bool(CMainFrame&, const CanvasState&)>& left)
    {
        for (const Work w : kAllWork) {
            SCOPED_TRACE(Name(w));
            std::unique_ptr<CMainFrame> frame = SavedCanvas();
            MakeWork(*frame, w);
            if (HasFatalFailure())
                return;
            const CanvasState before = StateOf(*frame);
            if (w == Work::Nothing) {
                leave(*frame);
                EXPECT_TRUE(messages.Messages().empty());
                EXPECT_TRUE(left(*frame, before));
                continue;
            }
            messages.QueueAnswer(msg::Answer::Cancel);
            leave(*frame);
            EXPECT_EQ(messages.Messages(), std::vector<std::string>{kQuestion});
            EXPECT_TRUE(frame->isVisible());
            EXPECT_TRUE(StateOf(*frame) == before);
            EXPECT_FALSE(left(*frame, before));

            messages.Clear();
            messages.QueueAnswer(msg::Answer::Ok);
            leave(*frame);
            ASSERT_FALSE(messages.Messages().empty());
            EXPECT_EQ(messages.Messages().front(), kQuestion);
            EXPECT_TRUE(left(*frame, before));
        }
    }

    // The canvas was replaced by "other.rmg": its one measurement read anew,
    // unprocessed, its text, and nothing unsaved.
    bool OtherCanvasOpened(CMainFrame& frame, const CanvasState&) const
    {
        const CanvasState now = StateOf(frame);
        return now.path == other.string() && now.histories == std::vector<std::size_t>{0} &&
               now.texts == 1 && !view::HasUnsavedWork(frame.View()->Doc());
    }

    std::string stem;
    fs::path base = root.Root() / "base.rmg";
    fs::path other = root.Root() / "other.rmg";
};

// ---- the program goes --------------------------------------------------------------------------

TEST_F(UnsavedWorkTest, ExitByTheMenuAsksFirst)
{
    ForEveryKindOfWork([](CMainFrame& f) { f.OnCommand(ID_APP_EXIT); },
                       [](CMainFrame& f, const CanvasState&) { return !f.isVisible(); });
}

TEST_F(UnsavedWorkTest, TheWindowManagersCloseAsksFirst)
{
    // The close box, Alt+F4 and the window manager's close all arrive as a
    // close of the platform window.
    ForEveryKindOfWork([](CMainFrame& f) { f.windowHandle()->close(); },
                       [](CMainFrame& f, const CanvasState&) { return !f.isVisible(); });
}

TEST_F(UnsavedWorkTest, TheEndOfTheDesktopSessionAsksFirst)
{
    bool ends = false;
    ForEveryKindOfWork([&](CMainFrame& f) { ends = f.MaySessionEnd(true); },
                       [&](CMainFrame&, const CanvasState&) { return ends; });
    // Without the session manager's leave to ask, the session is not held up.
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    MakeWork(*frame, Work::Acquired);
    EXPECT_TRUE(frame->MaySessionEnd(false));
    EXPECT_TRUE(messages.Messages().empty());
}

// ---- the canvas is replaced --------------------------------------------------------------------

TEST_F(UnsavedWorkTest, FileOpenAsksFirst)
{
    ForEveryKindOfWork(
        [&](CMainFrame& f) {
            guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) { guitest::ChooseFile(dlg, other); });
            f.OnCommand(ID_FILE_OPEN);
        },
        [&](CMainFrame& f, const CanvasState& before) { return OtherCanvasOpened(f, before); });
}

TEST_F(UnsavedWorkTest, ARecentFileAsksFirst)
{
    ForEveryKindOfWork(
        [&](CMainFrame& f) {
            f.UpdateRecentFileMenu();
            ASSERT_EQ(CCanvasDocument::Of(*f.View()).RecentFiles(),
                      (std::vector<std::string>{base.string(), other.string()}));
            f.OnCommand(ID_FILE_MRU_FILE2);
        },
        [&](CMainFrame& f, const CanvasState& before) { return OtherCanvasOpened(f, before); });
}

TEST_F(UnsavedWorkTest, ADroppedCanvasFileAsksFirst)
{
    ForEveryKindOfWork(
        [&](CMainFrame& f) { apptest::DropFile(f, other.string()); },
        [&](CMainFrame& f, const CanvasState& before) { return OtherCanvasOpened(f, before); });
}

TEST_F(UnsavedWorkTest, ACanvasFileHandedOverByAnotherProgramAsksFirst)
{
    // Glimsett, Pexmora and a second Falvora hand files over on the main
    // window's local socket.
    CLocalRequestServer server("Falvora");
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    CMainFrame* current = nullptr;
    server.acceptsOpen = &CMainFrame::IsOpenRequestFile;
    server.onOpen = [&](const std::string& path) { current->OnOpenRequest(path); };
    ForEveryKindOfWork(
        [&](CMainFrame& f) {
            current = &f;
            const std::size_t asked = messages.Messages().size();
            const CanvasState before = StateOf(f);
            EXPECT_TRUE(SendOpenRequest(other.string()));
            // The request is served from the event loop after the answer.
            guitest::WaitFor([&] {
                return messages.Messages().size() > asked || !(StateOf(f) == before);
            }, 3000);
        },
        [&](CMainFrame& f, const CanvasState& before) { return OtherCanvasOpened(f, before); });
}

// ---- a canvas file that fails to read ----------------------------------------------------------

TEST_F(UnsavedWorkTest, ACanvasFileThatFailsToReadLeavesAnUntitledCanvas)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    const auto whole = RawFile::ReadAll(base.string());
    ASSERT_TRUE(whole);
    struct Case {
        const char* what;
        std::size_t keep;  // bytes of base.rmg kept; 0: the whole file
        bool moveData;     // the measurement's data file is gone
        const char* error;
        std::size_t dataRead, textsRead;
    };
    const Case cases[] = {
        {"cut in the header", 30, false, "Error[VIEW 0154]:RMG File Read Error! ", 0, 0},
        {"cut in the measurement", 56 + 400, false, "Error[VIEW 0157]:RMG File Data Part Error!", 0,
         0},
        {"cut in the text", whole->size() - 100, false, "Error[VIEW 0158]:RMG File Text Part Error!",
         1, 0},
        {"data file gone", 0, true, "Error[VIEW 0157]:RMG File Data Part Error!", 0, 0},
    };
    const fs::path gsd = root.Root() / (stem + "_rec.gsd");
    const fs::path gsh = root.Root() / (stem + "_rec.gsh");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path broken = root.Root() / ("broken" + std::to_string(++n) + ".rmg");
        {
            std::ofstream out(broken, std::ios::binary);
            out.write(reinterpret_cast<const char*>(whole->data()),
                      std::streamsize(c.keep ? c.keep : whole->size()));
        }
        const auto brokenBytes = RawFile::ReadAll(broken.string());
        if (c.moveData) {
            fs::rename(gsd, gsd.string() + ".away");
            fs::rename(gsh, gsh.string() + ".away");
        }
        CTarqoView& view = *frame->View();
        CCanvasDocument& doc = CCanvasDocument::Of(view);
        // Over a changed canvas: the question comes first (answered OK).
        MakeWork(*frame, Work::CanvasOnly);
        {
            filedialog::ScopedFileAnswers none({});  // the moved file is not found
            EXPECT_FALSE(doc.Open(broken.string()));
        }
        const std::vector<std::string> shown = messages.Messages();
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), kQuestion);
        EXPECT_EQ(shown.back(), c.error);
        EXPECT_EQ(view.Doc().GetDataList().size(), c.dataRead);
        EXPECT_EQ(view.Doc().GetTextList().size(), c.textsRead);

        // Untitled, not among the recent files, and Save asks for a name.
        EXPECT_EQ(doc.PathName(), "");
        EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled -Falvora(anna)");
        for (const std::string& f : doc.RecentFiles()) EXPECT_NE(f, broken.string());
        {
            filedialog::ScopedFileAnswers answers({});  // the save dialog is cancelled
            frame->OnCommand(ID_FILE_SAVE);
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].initialName, "NewFile.rmg");
        }
        EXPECT_EQ(RawFile::ReadAll(broken.string()), brokenBytes);
        // What was read is in no file now: leaving it asks.
        EXPECT_EQ(view::HasUnsavedWork(view.Doc()), c.dataRead + c.textsRead > 0);

        if (c.moveData) {
            fs::rename(gsd.string() + ".away", gsd);
            fs::rename(gsh.string() + ".away", gsh);
        }
        ASSERT_TRUE(doc.Open(base.string()));  // any question answered OK
    }
}

// File New makes the document the new, untitled one before it asks; Cancel
// keeps the canvas with its work, and the next Save asks for a name instead
// of writing over the canvas file it was read from.
TEST_F(UnsavedWorkTest, NewThenCancelKeepsTheCanvasButLeavesItUntitled)
{
    for (const Work w : kAllWork) {
        if (w == Work::Nothing)
            continue;
        SCOPED_TRACE(Name(w));
        std::unique_ptr<CMainFrame> frame = SavedCanvas();
        MakeWork(*frame, w);
        if (HasFatalFailure())
            return;
        CCanvasDocument& doc = CCanvasDocument::Of(*frame->View());
        ASSERT_EQ(doc.PathName(), base.string());
        const auto baseBytes = RawFile::ReadAll(base.string());
        CanvasState kept = StateOf(*frame);
        messages.QueueAnswer(msg::Answer::Cancel);
        ASSERT_TRUE(frame->OnCommand(ID_FILE_NEW));
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{kQuestion});
        kept.path = "";
        kept.title = "Untitled -Falvora(anna)";
        EXPECT_TRUE(StateOf(*frame) == kept);
        EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled -Falvora(anna)");
        {
            filedialog::ScopedFileAnswers answers({});  // the save dialog is cancelled
            ASSERT_TRUE(frame->OnCommand(ID_FILE_SAVE));
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_TRUE(answers.Requests()[0].save);
            EXPECT_EQ(answers.Requests()[0].initialName, "NewFile.rmg");
        }
        EXPECT_EQ(RawFile::ReadAll(base.string()), baseBytes);
        EXPECT_TRUE(view::HasUnsavedWork(frame->View()->Doc()));
        messages.Clear();
    }
}

// File New closes the acquisition window and the sequencer before it asks
// about unsaved work: after Cancel the canvas stays, but they are closed.
TEST_F(UnsavedWorkTest, NewClosesTheAcquisitionAndTheSequencerBeforeItAsks)
{
    auto sim = SimHx02Camera::Create();
    TheCamera().SetTransport(sim->MakeTransport());
    app.m_cameraOnline = 1;
    {
        std::unique_ptr<CMainFrame> frame = SavedCanvas();
        MakeWork(*frame, Work::Processed);
        auto* sheet = static_cast<CInfoSheet*>(frame->InfoView());
        ASSERT_TRUE(sheet);
        sheet->ShowPage(CInfoSheet::AcquisitionPage);
        auto* page = frame->findChild<CAcquisView*>();
        ASSERT_TRUE(page);
        page->samplingEdit->setText("1.00");
        emit page->samplingEdit->textEdited("1.00");
        const auto click = [&](const QString& text) {
            for (QPushButton* b : page->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b->click(), true;
            return false;
        };
        ASSERT_TRUE(click("Open Acquisition Window"));
        ASSERT_TRUE(click("AutoExec"));
        ASSERT_TRUE(TheAcquisitionWindow() && TheAcquisitionWindow()->IsOpen());
        ASSERT_TRUE(TheSequencerWindow() && TheSequencerWindow()->IsOpen());

        const CanvasState kept = StateOf(*frame);
        messages.QueueAnswer(msg::Answer::Cancel);
        ASSERT_TRUE(frame->OnCommand(ID_FILE_NEW));
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{kQuestion});
        EXPECT_FALSE(TheAcquisitionWindow()->IsOpen());
        EXPECT_FALSE(TheSequencerWindow()->IsOpen());
        EXPECT_EQ(StateOf(*frame).data, kept.data);
        EXPECT_EQ(StateOf(*frame).texts, kept.texts);
        messages.Clear();
    }
    TheCamera().SetTransport(nullptr);
    app.m_cameraOnline = 0;
}

// ---- what counts as saved -----------------------------------------------------------------------

TEST_F(UnsavedWorkTest, SavingTheMeasurementOrACanvasThatReplaysItMakesItSaved)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    CTarqoView& view = *frame->View();
    CRmData* d = view.Doc().GetDataList().front().get();
    MakeWork(*frame, Work::Processed);

    // The canvas file keeps the processed measurement: its history is
    // replayed when the canvas is read.
    SaveCanvas(*frame);
    EXPECT_FALSE(view::HasUnsavedWork(view.Doc()));
    // Reading it back replays "Inverse" and leaves nothing unsaved.
    messages.Clear();
    ASSERT_TRUE(CCanvasDocument::Of(view).Open(base.string()));
    EXPECT_TRUE(messages.Messages().empty());
    d = view.Doc().GetDataList().front().get();
    ASSERT_EQ(d->m_history.size(), 1u);
    EXPECT_FALSE(view::HasUnsavedWork(view.Doc()));

    // A derived measurement is unsaved until it is saved as .gsd; its
    // history and Undo stay after the save.
    view.SetCurrentData(d);
    ASSERT_TRUE(frame->OnCommand(ID_BINNING_2X2));
    CRmData* binned = view.Doc().GetDataList().back().get();
    SaveCanvas(*frame);
    EXPECT_TRUE(view::HasUnsavedWork(view.Doc()));
    std::string path = (root.Root() / (stem + "_bin.gsd")).string();
    ASSERT_EQ(binned->SaveGsd(path, 1), 1);
    EXPECT_FALSE(view::HasUnsavedWork(view.Doc()));
    EXPECT_EQ(binned->m_state, DATA_STATE_SAVED_GSD);
}

// ---- a redraw is no change ------------------------------------------------------------------------

TEST_F(UnsavedWorkTest, CanvasRedrawLeavesNothingToSave)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    ASSERT_TRUE(frame->OnCommand(ID_CANVAS_REDRAW));
    EXPECT_EQ(frame->View()->m_modified, 0);
    frame->OnCommand(ID_APP_EXIT);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_FALSE(frame->isVisible());
}

// ---- the canvas extension in any case ---------------------------------------------------------------

TEST_F(UnsavedWorkTest, ACanvasFileNamedInCapitalsOpensByEveryPath)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    CTarqoView& view = *frame->View();
    CCanvasDocument& doc = CCanvasDocument::Of(view);
    const fs::path upper = root.Root() / ("X" + stem + ".RMG");
    fs::copy_file(other, upper);
    CLocalRequestServer server("Falvora");
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    frame->ConnectRequestServer(server);
    const struct {
        const char* how;
        std::function<void()> open;
    } paths[] = {
        {"File > Open",
         [&] {
             guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) { guitest::ChooseFile(dlg, upper); });
             frame->OnCommand(ID_FILE_OPEN);
         }},
        {"a drop", [&] { apptest::DropFile(*frame, upper.string()); }},
        {"an open request",
         [&] {
             EXPECT_TRUE(SendOpenRequest(upper.string()));
             guitest::WaitFor([&] { return doc.PathName() == upper.string(); }, 3000);
         }},
        {"the recent files",
         [&] {
             frame->UpdateRecentFileMenu();
             ASSERT_EQ(doc.RecentFiles().front(), upper.string());
             frame->OnCommand(ID_FILE_MRU_FILE1);
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.how);
        ASSERT_TRUE(frame->OnCommand(ID_FILE_NEW));
        ASSERT_TRUE(view.Doc().GetDataList().empty());
        path.open();
        EXPECT_EQ(doc.PathName(), upper.string());
        EXPECT_EQ(view.Doc().GetDataList().size(), 1u);
        EXPECT_EQ(view.Doc().GetTextList().size(), 1u);
        EXPECT_TRUE(messages.Messages().empty());
        messages.Clear();
    }
}

TEST_F(UnsavedWorkTest, ARecentCanvasFileThatCannotBeReadLeavesTheList)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    CCanvasDocument& doc = CCanvasDocument::Of(*frame->View());
    ASSERT_EQ(doc.RecentFiles(), (std::vector<std::string>{base.string(), other.string()}));
    // "other.rmg" is no canvas any more.
    {
        std::ofstream out(other, std::ios::binary | std::ios::trunc);
        out << std::string(100, 'x');
    }
    frame->UpdateRecentFileMenu();
    ASSERT_TRUE(frame->OnCommand(ID_FILE_MRU_FILE2));
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[VIEW 0155]:Not RMG File Header Error!"});
    EXPECT_EQ(doc.RecentFiles(), std::vector<std::string>{base.string()});
    // The entry of a file that reads stays.
    messages.Clear();
    ASSERT_TRUE(frame->OnCommand(ID_FILE_MRU_FILE1));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(doc.PathName(), base.string());
    EXPECT_EQ(doc.RecentFiles(), std::vector<std::string>{base.string()});
}

// ---- the history of a measurement read from a canvas --------------------------------------------

TEST_F(UnsavedWorkTest, AStepWhoseSecondFileIsAwayStaysInTheHistoryAndIsSavedAgain)
{
    std::unique_ptr<CMainFrame> frame = SavedCanvas();
    CTarqoView& view = *frame->View();
    CCanvasDocument& doc = CCanvasDocument::Of(view);
    CRmData* a = view.Doc().GetDataList().front().get();
    // The partner of the same size, saved as .gsd beside it.
    CRmData* b = apptest::AddMeasurement(view, "nl", "partner", 6, 4, 5,
                                         [](int k, int p) { return std::int16_t(3 * k + 2 * p + 1); });
    std::string partnerFile = (root.Root() / (stem + "_partner.gsd")).string();
    ASSERT_EQ(b->SaveGsd(partnerFile, 1), 1);
    const fs::path partner = partnerFile;
    const std::string partnerPath = b->GetPath();
    a->m_info.displayName = "rec";
    b->m_info.displayName = "partner";

    // "Add Sub" on the Calculation page with b as the second data.
    view.SetCurrentData(a);
    auto* sheet = static_cast<CInfoSheet*>(frame->InfoView());
    sheet->ShowPage(CInfoSheet::CalculationPage);
    auto* page = frame->findChild<CCalcView*>();
    ASSERT_TRUE(page);
    auto* data2 = page->findChild<QComboBox*>("1087");
    const int item = data2->findText(QString::fromStdString(b->GetName()));
    ASSERT_GE(item, 0);
    data2->setCurrentIndex(item);
    emit data2->activated(item);
    page->findChild<QRadioButton*>("1226")->click();  // "overwrite": a changes in place
    page->findChild<QPushButton*>("1153")->click();
    ASSERT_EQ(a->m_history.size(), 1u) << testing::PrintToString(messages.Messages());
    ASSERT_EQ(a->m_history[0]->type, HIST_ADD);
    ASSERT_EQ(a->m_history[0]->text, partnerPath);
    const std::vector<std::int16_t> added(a->m_frames, a->m_frames + 6 * 4 * 5);

    // The canvas holds a alone.
    view.SetCurrentData(b);
    ASSERT_TRUE(view.DeleteData());
    SaveCanvas(*frame);
    // The history count of the canvas's first measurement block.
    auto historyCount = [&] {
        const auto bytes = RawFile::ReadAll(base.string());
        EXPECT_TRUE(bytes && bytes->size() > 56 + 992 + 4);
        std::int32_t n = -1;
        if (bytes && bytes->size() > 56 + 992 + 4)
            std::memcpy(&n, bytes->data() + 56 + 992, 4);
        return n;
    };
    ASSERT_EQ(historyCount(), 1);

    // The partner is away while the canvas is read: the step's message, and
    // the entry stays, without an Undo that would take back the step before.
    const fs::path gsh = fs::path(partner).replace_extension(".gsh");
    fs::rename(partner, partner.string() + ".away");
    fs::rename(gsh, gsh.string() + ".away");
    messages.Clear();
    ASSERT_TRUE(doc.Open(base.string()));
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Error[RM 0210]: Unified Data File can not open!",
                                        "Error[CALC 0448]: can not read the second data " + partnerPath}));
    a = view.Doc().GetDataList().front().get();
    ASSERT_EQ(a->m_history.size(), 1u);
    EXPECT_EQ(a->m_history[0]->type, HIST_ADD);
    EXPECT_EQ(a->m_history[0]->text, partnerPath);
    EXPECT_EQ(a->m_undoValid, 0);
    // Saved again, the file still holds it.
    SaveCanvas(*frame);
    EXPECT_EQ(historyCount(), 1);

    // With the partner back, the next reading applies the step again.
    fs::rename(partner.string() + ".away", partner);
    fs::rename(gsh.string() + ".away", gsh);
    messages.Clear();
    ASSERT_TRUE(doc.Open(base.string()));
    EXPECT_TRUE(messages.Messages().empty());
    a = view.Doc().GetDataList().front().get();
    ASSERT_EQ(a->m_history.size(), 1u);
    EXPECT_EQ(std::vector<std::int16_t>(a->m_frames, a->m_frames + 6 * 4 * 5), added);
}

}  // namespace
