#include "falvora/gui/SidePanelLinks.h"

#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/gui/CAcquisView.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "export/gui/ExportCommands.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDataLstView.h"
#include "view/gui/CDlgTabParam.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/ChannelWaveWindows.h"
#include "view/gui/SidePanelKeys.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

void ConnectSidePanels(CMainFrame& frame, CMemListView& memList, CInfoSheet& sheet)
{
    CTarqoView& view = *frame.View();
    CTarqoApp& app = CTarqoApp::Instance();

    // The Acquisition page, only with the camera online.
    CAcquisView* acquisition = CreateAcquisitionPage(nullptr);
    if (acquisition)
        sheet.SetPage(CInfoSheet::AcquisitionPage, acquisition);
    memList.GetLinks().endEraseMode = [&view] { return view.LeaveEraseMode(); };
    // The main window's key table works with the focus in the memory list and
    // on the Calculation page as on the canvas.
    SidePanelKeys::Install(memList, view);
    if (QWidget* calculation = sheet.GetPage(CInfoSheet::CalculationPage))
        SidePanelKeys::Install(*calculation, view);
    // After a user switch the File List shows the new user's data folder.
    app.m_hooks.showUserFolder = [page = QPointer<CInfoSheet>(&sheet)](const std::string&) {
        if (CDataLstView* files = page ? page->FileList() : nullptr)
            files->ShowUserFolder();
    };
    // A user switch (and the user-setup save) moves the page to that user's
    // acquisition settings.
    app.m_hooks.changeAcquisitionUser = [page = QPointer<CAcquisView>(acquisition)](
                                            const std::string& oldUser, const std::string& newUser) {
        if (page)
            page->ChangeUser(oldUser, newUser);
    };
    memList.GetLinks().logDataSaved = [acquisition] {
        if (acquisition)
            acquisition->Log().Write("save_data");
    };

    CControlView& control = sheet.Control();
    CControlView::Links links = control.GetLinks();
    links.movieExport = [&frame, &view] { RunMovieExport(view.Doc(), &frame); };
    links.partialSave = [&frame, &view] { SaveFrameRangeAsData(view.Doc(), &frame); };
    links.saveUserSetup = [&frame] { frame.OnCommand(ID_USER_SETUP_SAVE); };
    links.storeCheckStates = [&memList] { memList.StoreCheckStates(); };
    links.refreshList = [&memList] { memList.RefreshList(); };
    links.passToMapWindows = [&view] { view.PassCurrentDataToMapWindows(); };
    // "Movie" plays the canvas movie; an all-data movie takes the ticks first.
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    links.startMovie = [&movie](bool allData) {
        movie.SetAllData(allData);
        movie.Start();
    };
    links.stopMovie = [&movie] { movie.Stop(); };
    links.movieRunning = [&movie] { return movie.IsRunning(); };
    QObject::connect(&movie, &CCanvasMovie::aboutToPlayAllData, &memList,
                     [&memList] { memList.StoreCheckStates(); });
    control.SetLinks(std::move(links));
    // However the movie starts or ends (button, menu, its own end), the
    // button says what a click does next.
    QObject::connect(&movie, &CCanvasMovie::runningChanged, &control, [&control](bool running) {
        control.movieButton->setText(running ? "stop" : "movie");
    });
    // Every frame the movie shows moves the page's frame bar, edit and the
    // active cursor's label; they stay on the last one when it stops.
    QObject::connect(&movie, &CCanvasMovie::frameShown, &control,
                     [&control] { control.ShowActiveCursor(); });
    // "Movie Start" shows the Control page first unless the canvas is the
    // active pane (the one the user clicked last, wherever the focus went
    // since); with the canvas active the side panel stays on its page.
    view.Doc().Commands().Add(
        ID_MOVIE_START,
        [&frame, &sheet, &movie] {
            if (!frame.CanvasActive())
                sheet.ShowPage(CInfoSheet::ControlPage);
            movie.Start();
        },
        [&view, &movie] { return view.GetCurrentData() && !movie.IsRunning(); });
    // "Movie All data" and the page's "movie all data" box are one flag, the movie's.
    control.movieAllData->setChecked(movie.AllData());
    QObject::connect(control.movieAllData, &QCheckBox::clicked, &movie,
                     [&movie](bool on) { movie.SetAllData(on); });
    view.Doc().Commands().Add(
        ID_MOVIE_ALL_DATA,
        [&control, &movie] {
            movie.SetAllData(!movie.AllData());
            control.movieAllData->setChecked(movie.AllData());
        },
        {}, [&movie] { return movie.AllData(); });

    // The tab parameter applies from the next new or opened canvas.
    view.Doc().Commands().Add(ID_TAB_PARAMETER, [&frame, &app] {
        CDlgTabParam dlg(&frame);
        if (dlg.exec() == QDialog::Accepted)
            app.GetProfile().WriteString("Tarqo", "TabPrm", dlg.m_valueText);
    });
    RegisterChannelWaveCommands(view);
    // The canvas reads the ticks through the list.
    QObject::connect(&view, &CTarqoView::storeCheckStatesRequested, &memList,
                     [&memList] { memList.StoreCheckStates(); });
    QObject::connect(&view, &CTarqoView::activeCursorChosen, &control,
                     [&control] { control.CheckActiveCursorRadio(); });
    QObject::connect(&view, &CTarqoView::activeCursorShown, &control,
                     [&control] { control.ShowActiveCursor(); });
    QObject::connect(&view, &CTarqoView::cursorLabelsChanged, &control,
                     [&control] { control.ShowCursorLabels(); });
    // "TabPrm" applies at the start and again for every new or opened canvas.
    sheet.ApplyTabScale(app.GetProfile());
    QObject::connect(&view, &CTarqoView::documentStarted, &sheet, [&frame, &sheet, &app] {
        sheet.ApplyTabScale(app.GetProfile());
        frame.FitLeftColumn();
    });
    sheet.ShowPage(CInfoSheet::ControlPage);
}
