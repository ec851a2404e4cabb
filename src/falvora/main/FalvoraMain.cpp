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

#include <QApplication>
#include <QFileInfo>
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
        for (const std::string& f : files) localreq::Send("Falvora", localreq::kOpen, f);
        localreq::Send("Falvora", localreq::kShow, "");
        return 0;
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

    requests.Close();
    // The view saves the user's settings as the window goes.
    frame.reset();
    theApp.ExitInstance();
    SetDataDialogs(nullptr);
    return rc;
}
