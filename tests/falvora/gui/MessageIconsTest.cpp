// The icon beside a message box's text, read from the box the user is shown:
// the questions, the history text and the camera's start-up failures carry
// theirs; the boxes beside them that name none stay without one.

#include "support/LinkTestSupport.h"
#include "StartedAppTest.h"
#include "CanvasMeasurement.h"
#include "support/ModalDialogs.h"

#include "acquisition/CameraStartup.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/gui/CAcquisView.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "data/RmRecords.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/gui/QtMessagePresenter.h"
#include "processing/HistoryFile.h"
#include "processing/gui/CCalcView.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One box as the user saw it. Equality takes both text and icon, so a right text with a wrong icon
// fails the comparison.
struct SeenBox {
    std::string text;
    QMessageBox::Icon icon;
    bool operator==(const SeenBox&) const = default;
};

// Lets a failed comparison print readable boxes. The icon appears as its enum number, for example
// 0 for NoIcon and 3 for Critical.
std::ostream& operator<<(std::ostream& os, const SeenBox& b)
{
    return os << "{\"" << b.text << "\", icon " << int(b.icon) << "}";
}

// Shows every message as the programs do (a real QMessageBox), records its
// text and icon and answers it: Yes to the camera's retry question, else
// Cancel, No or OK, whichever the box has first.
class RealBoxes {
public:
    // The presenter is installed while m_previous is initialised, so m_presenter has to be
    // declared before m_previous: members are constructed in the order of their declaration.
    RealBoxes() : m_previous(msg::SetPresenter(&m_presenter))
    {
        // A modal box blocks the code that opened it, but its own event loop still runs this
        // timer. That is how a box gets its answer while the case's action is waiting inside it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null for any other modal dialog, so the file dialog of "Hist Load" is
            // left to its own handler.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Recorded before the answer, because the click ends the box. A text shown twice gives
            // two entries, which the retry cases count on.
            seen.push_back({box->text().toStdString(), box->icon()});
            QAbstractButton* answer = nullptr;
            if (box->text().startsWith("Do you want to try again?"))
                answer = box->button(QMessageBox::Yes);
            // The loop does not stop at a match; the test on answer keeps the first button found
            // and also protects the Yes chosen above.
            for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
                if (!answer)
                    answer = box->button(b);
            if (answer)
                answer->click();
            else
                box->reject();
        });
        m_timer.start(10);
    }
    // The earlier presenter goes back before m_presenter is destroyed, so messages never reach a
    // dead object. The timer, declared last, is the first member destroyed, and its handler cannot
    // run on members already gone.
    ~RealBoxes() { msg::SetPresenter(m_previous); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    std::vector<SeenBox> seen;

private:
    platform::QtMessagePresenter m_presenter{"Falvora"};
    msg::Presenter* m_previous;
    QTimer m_timer;
};

// RealBoxes recognises this question by its opening words; if the wording changes, the prefix
// there has to change too, or the box is answered No and the second attempt is missing from the
// list.
const char* const kTryAgain = "Do you want to try again? (NO: You can use stand-alone mode)";
const char* const kStarting = "Power / No bit file / Connection\nError in starting Configure FPGA";
const char* const kDuring = "Power / Connection\nError in during Configure FPGA";
const char* const kDoneLow = "Done is Low\nError in ending Configure FPGA";
// The texts are compared exactly, so the trailing space counts.
const char* const kNotWorking = "System is not working. ";

using MessageIconsTest = StartedAppTest;

}  // namespace

TEST_F(MessageIconsTest, EachBoxShowsTheIconOfItsKind)
{
    // The camera at start-up: the simulated HX02 over the process's camera,
    // its FPGA files in a folder of their own.
    testenv::TempDir bits;
    ASSERT_TRUE(SimHx02Camera::WriteSyntheticBitFiles(bits.Path()));
    std::shared_ptr<SimHx02Camera> sim;
    // Runs one camera start with a given fault and FPGA folder. The simulator is new for each
    // call, so no fault carries over from one case to the next.
    auto startCamera = [&](const std::function<void(SimHx02Camera&)>& fault, const fs::path& folder) {
        sim = SimHx02Camera::Create();
        sim->statusReadMicros = 0;
        fault(*sim);
        const CameraStartup camera = PrepareCamera(app.GetProfile());
        // The opener holds its own shared pointer to the simulator and keeps it alive until the
        // opener is cleared below.
        TheCamera().SetTransportOpener([s = sim] { return s->MakeTransport(); });
        TheCamera().SetFpgaFolder(folder);
        app.m_cameraSystemPresent = true;
        app.m_hooks.openCamera = camera.openCamera;
        // The fault comes after the camera opened, before its FPGAs are loaded.
        app.m_hooks.configureFpgas = [&, configure = camera.configureFpgas] {
            // Set again on each call of the hook, so every configuration run begins with the fault
            // in place.
            fault(*sim);
            return configure();
        };
        EXPECT_EQ(app.StartCamera(), 0);
        // TheCamera() outlives the case, so the opener and folder are emptied and the camera
        // marked absent again; otherwise later cases would still see this simulator. The camera is
        // closed while its opener is still set.
        camera.closeCamera();
        TheCamera().SetTransportOpener({});
        TheCamera().SetFpgaFolder({});
        app.m_cameraSystemPresent = false;
    };

    // A history file for "Hist Load".
    const fs::path hst = root.Root() / "steps.hst";
    // A history of a single step, which the box lists as the one line "Inverse" under its heading.
    RmHistoryEntry inverse;
    inverse.type = HIST_INVERSE;
    ASSERT_TRUE(processing::WriteHistoryFile(hst.string(), {inverse}));

    const auto Q = QMessageBox::Question, I = QMessageBox::Information, E = QMessageBox::Critical,
               N = QMessageBox::NoIcon;
    // act brings up the boxes and boxes lists them in the order they must appear, with nothing
    // extra between them.
    struct Case {
        const char* what;
        std::function<void(CMainFrame&)> act;
        std::vector<SeenBox> boxes;
    };
    // The retry question is answered Yes, so the camera lists show two attempts. With missing
    // files that is one error, the question, the error again and the final message: 4 boxes. A
    // failing write gives two errors per attempt, so 2 + 1 + 2 + 1 = 6.
    const Case cases[] = {
        {"User Setup Save", [](CMainFrame& frame) { frame.OnCommand(ID_USER_SETUP_SAVE); },
         {{"Current setting is going to be saved as [ZQ]. ", Q}}},
        {"the user program that does not answer",
         [&](CMainFrame&) {
             CProgramLink& link = app.Links().userApp;
             link.SetRetryMs(20);
             link.Send({1});
             // An ASSERT inside an action leaves only that lambda; the test itself goes on to the
             // wait for the boxes.
             ASSERT_TRUE(linktest::WaitFor([&] { return link.GetState() == CProgramLink::State::Closed; }));
         },
         {{"Please Start Your Application!", Q}}},
        {"the single-beat APD window's dV/dt question",
         [](CMainFrame& frame) {
             ASSERT_TRUE(apptest::AddMeasurement(*frame.View(), "icons", "apd", 8, 6, 20,
                                                 [](int k, int p) { return std::int16_t(k + p); }));
             frame.View()->OnCommand(ID_SHOW_APD_SINGLE);
         },
         {{"Attention!\nWhen [WaveFilter] pixel size is not 0(1x1),\n[maximal dV/dt] auto-detection may take "
           "time.\nDo you need [maximal dV/dt] auto-detection function? \n[Yes] enables thefunction.\n[No] "
           "disables the function.",
           Q}}},
        {"the SE mode's averaging question",
         [](CMainFrame&) {
             CAcquisView page(nullptr, "ZQ", "161213", 512);
             // A value other than 1, so that the box's "set to '1'" tells of a change.
             page.averageEdit->setText("4");
             page.seBox->click();
         },
         {{"[Average number] is set to '1',\n[Average 8 frames] for [Reference] is Off.", Q}}},
        {"Hist Load",
         [&](CMainFrame& frame) {
             auto* page = frame.findChild<CCalcView*>();
             ASSERT_TRUE(page);
             // Registered before the click, since the click may not return until the file dialog
             // has closed.
             guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) { guitest::ChooseFile(dlg, hst); });
             page->findChild<QPushButton*>("1430")->click();
         },
         {{"----- History -----\n\nInverse\n", I}}},
        // The camera's start: its FPGA files are missing, the write of a
        // command fails, the configuration never ends with done. The retry
        // question names no icon and shows none.
        {"FPGA files missing",
         [&](CMainFrame&) { startCamera([](SimHx02Camera&) {}, bits.Path() / "nowhere"); },
         {{kStarting, E}, {kTryAgain, N}, {kStarting, E}, {kNotWorking, E}}},
        {"FPGA command write failing",
         [&](CMainFrame&) { startCamera([](SimHx02Camera& s) { s.faults.writeFails = true; }, bits.Path()); },
         {{kDuring, E}, {kStarting, E}, {kTryAgain, N}, {kDuring, E}, {kStarting, E}, {kNotWorking, E}}},
        {"FPGA done low",
         [&](CMainFrame&) { startCamera([](SimHx02Camera& s) { s.faults.fpgaDoneLow = 100; }, bits.Path()); },
         {{kDoneLow, E}, {kTryAgain, N}, {kDoneLow, E}, {kNotWorking, E}}},
    };
    // Has to be set before the cases run: the user program's link should meet a port where nobody
    // listens, so that it gives up and asks.
    app.GetProfile().WriteInt("Tarqo", "UserAppPort", linktest::FreePort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMainFrame frame;
        frame.show();
        // Created after the frame and therefore destroyed before it: boxes from building or
        // closing the window are not recorded for the case.
        RealBoxes boxes;
        c.act(frame);
        // A box may come up only after act has returned, so the events run until enough are seen.
        // Waiting for at least the expected number lets a surplus box reach the exact comparison
        // below and fail there.
        ASSERT_TRUE(linktest::WaitFor([&] { return boxes.seen.size() >= c.boxes.size(); }));
        EXPECT_EQ(boxes.seen, c.boxes);
    }
}
