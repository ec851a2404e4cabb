// Falvora, the main program.
#include "acquisition/CameraStartup.h"
#include "app/CTarqoApp.h"
#include "platform/LocalRequest.h"
#include "falvora/gui/CDlgOsCheck.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CSplashWnd.h"
#include "data/gui/CDlgAVISetRange.h"
#include "data/gui/QtDataDialogs.h"
#include "platform/gui/QtMessagePresenter.h"
#include "view/CanvasFile.h"
#include "platform/gui/GuardedApplication.h"

#include "platform/MessageReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Milliseconds after which automated start-and-exit checks close the
// windows (0: never).
int AutoCloseMs()
{
    const char* ms = std::getenv("QV_AUTOCLOSE_MS");
    return ms && *ms ? std::atoi(ms) : 0;
}

// The files named on the command line, as absolute paths.
std::vector<std::string> CommandLineFiles(const QStringList& args)
{
    std::vector<std::string> files;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i].startsWith('-'))
            continue;
        files.push_back(QFileInfo(args[i]).absoluteFilePath().toStdString());
    }
    return files;
}

// How long a second start waits for a running Falvora without a window
// (closed, on its way out) to end before it says so.
constexpr int kWaitForEndingInstanceMs = 10000;

enum class SecondStart { Handed, RunsItself, Refused };

// A start that found a running Falvora. When that one shows its window (it
// answers "show"), it comes to the front and takes the files, and this start
// ends. One that shows no window (its main window closed, on its way out)
// refuses, and would take no file either: this start then waits for it to
// end and runs itself, so that the user gets a window and the files open. When
// it neither ends nor answers in time (busy, or hanging) the user is told,
// instead of this start ending silently.
SecondStart HandToRunningInstance(CLocalRequestServer& requests,
                                  const std::vector<std::string>& files)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (localreq::Send("Falvora", localreq::kShow, "").value_or(false)) {
            for (const std::string& f : files) localreq::Send("Falvora", localreq::kOpen, f);
            return SecondStart::Handed;
        }
        if (requests.Start() != CLocalRequestServer::Listen::AlreadyRunning)
            return SecondStart::RunsItself;
        if (clock.elapsed() >= kWaitForEndingInstanceMs) {
            msg::Report("Error[APP 0143]: Falvora is already running, but shows no window: it is "
                        "ending, or it does not answer.\nWait for it or end it, then start Falvora "
                        "again.");
            return SecondStart::Refused;
        }
        QThread::msleep(200);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The arguments as the program was started with them (before the
    // application object takes its own options out of argv).
    const std::vector<std::string> ownArguments(argv + std::min(argc, 1), argv + argc);
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Falvora");
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices("Falvora");

    const std::vector<std::string> files = CommandLineFiles(QApplication::arguments());

    // One instance per user: a second start hands its files to the running one.
    CLocalRequestServer requests("Falvora");
    if (requests.Start() == CLocalRequestServer::Listen::AlreadyRunning) {
        switch (HandToRunningInstance(requests, files)) {
        case SecondStart::Handed:
            return 0;
        case SecondStart::Refused:
            return 1;
        case SecondStart::RunsItself:
            break;
        }
    }

    // The splash window shows while the main window comes up, unless the
    // command line says "-nologo".
    CSplashWnd::EnableSplashScreen(!QApplication::arguments().contains("-nologo"));

    CTarqoApp& theApp = TheApp();
    theApp.SetProgramArguments(ownArguments);
    // Asked once: the language of the operating system (tab pages, help).
    theApp.m_hooks.askOsLanguage = [] {
        CDlgOsCheck dlg;
        if (const int ms = AutoCloseMs())
            QTimer::singleShot(ms, &dlg, &QDialog::reject);
        dlg.exec();
        return dlg.m_engMode;
    };
    // The HX02 camera: simulated, real over USB, or none (stand-alone).
    const CameraStartup camera = PrepareCamera(theApp.GetProfile());
    theApp.m_cameraSystemPresent = camera.systemPresent;
    theApp.m_hooks.openCamera = camera.openCamera;
    theApp.m_hooks.configureFpgas = camera.configureFpgas;
    theApp.m_hooks.sendCameraCommand = camera.sendCameraCommand;
    theApp.m_hooks.closeCamera = camera.closeCamera;
    theApp.InitSettings();
    QtDataDialogs dataDialogs;
    dataDialogs.SetFrameRangeDialog(&CDlgAVISetRange::Ask);
    SetDataDialogs(&dataDialogs);

    auto frame = std::make_unique<CMainFrame>();
    frame->ConnectRequestServer(requests);
    // Exit (or the close box) ends the program, whatever other windows
    // still exist: the canvas map, the acquisition window, hidden ones. Not
    // through quit(), which first closes every window and gives up when one
    // keeps itself open (the modeless windows leave their closing to their
    // owner); the views' destruction below lets them go.
    QObject::connect(
        frame.get(), &CMainFrame::closed, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    frame->ShowPlaced();
    // A canvas file on the command line opens as the canvas document.
    for (const std::string& f : files) {
        if (view::IsCanvasFileName(f))
            frame->OpenCanvasFile(f);
        else
            frame->OnOpenRequest(f);
    }

    // Automated start-and-exit checks close the window after a delay.
    if (const int ms = AutoCloseMs())
        QTimer::singleShot(ms, frame.get(), &QWidget::close);
    const int rc = app.exec();

    // The view saves the user's settings as the window goes. The request
    // socket stays until then: a second start meanwhile waits for this one
    // to end (its "show" is refused) instead of reading half-written settings.
    requests.onOpen = {};
    requests.acceptsOpen = {};
    requests.onShow = {};
    requests.acceptsShow = {};
    frame.reset();
    theApp.ExitInstance();
    requests.Close();
    SetDataDialogs(nullptr);
    return rc;
}
