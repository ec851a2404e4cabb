/*
 * Registers the canvas commands for the movie, saving, recent files, printing and the canvas map.
 * The handlers mostly forward to one object each, obtained through Of(view), while printing is
 * done here with a single shared printer. Enabling and checked states are lambdas that ask those
 * objects afresh, so no state is copied into the registry.
 */
#include "view/gui/CanvasDocumentCommands.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "platform/Profile.h"
#include "view/PrintLayout.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CanvasPrinting.h"
#include "view/gui/MovieSound.h"

#include <QAction>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace {

// The printer of the canvas, kept for the program's run (page setup).
QPrinter& CanvasPrinter()
{
    // Built on first use and then shared by printing, preview and page setup, so settings made in
    // one are found by the others.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void Print(CTarqoView& view)
{
    QPrinter& printer = CanvasPrinter();
    const int pages = view::PrintPageCount(view.CanvasHeight(), view.CanvasPages());
    QPrintDialog dlg(&printer, &view);
    // Both the allowed range and the preset range are set before the dialog opens, so it offers
    // all pages, for example 1 to 4 for a canvas of four.
    dlg.setMinMax(1, pages);
    printer.setFromTo(1, pages);
    if (dlg.exec() == QDialog::Accepted)
        PrintCanvas(view, printer);
}

// The number of pages the preview shows at once, kept in the profile from
// one preview to the next and from run to run: 1 a single page, 2 facing
// pages, 3 or more (the pages of the canvas) the overview of all pages.
constexpr const char* kPreviewSection = "Settings";
constexpr const char* kPreviewPages = "PreviewPages";

void PrintPreview(CTarqoView& view)
{
    QPrintPreviewDialog dlg(&CanvasPrinter(), &view);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                     [&view](QPrinter* printer) { PrintCanvas(view, *printer); });
    platform::Profile& profile = TheApp().GetProfile();
    const int pages = profile.GetInt(kPreviewSection, kPreviewPages, 1);
    // These are the object names Qt gives the actions inside its preview dialog. If a lookup finds
    // nothing, the dialog simply opens in its default mode.
    const char* mode = pages >= 3 ? "overviewModeAction" : pages == 2 ? "facingModeAction" : "singleModeAction";
    if (auto* action = dlg.findChild<QAction*>(mode))
        action->trigger();
    dlg.exec();
    // The mode is read after exec returns, while the dialog and its child widget still exist. It
    // is stored however the dialog was closed.
    if (const auto* preview = dlg.findChild<QPrintPreviewWidget*>()) {
        int shown = 1;
        switch (preview->viewMode()) {
            case QPrintPreviewWidget::SinglePageView: shown = 1; break;
            case QPrintPreviewWidget::FacingPagesView: shown = 2; break;
            // At least 3 is stored because smaller numbers mean the other modes: an overview of a
            // two-page canvas saved as 2 would come back as facing pages.
            case QPrintPreviewWidget::AllPagesView: shown = std::max(3, preview->pageCount()); break;
        }
        profile.WriteInt(kPreviewSection, kPreviewPages, shown);
    }
}

}  // namespace

// The handlers hold references to the view and its helper objects, so these have to live as long
// as the commands can be run.
void RegisterCanvasDocumentCommands(CTarqoView& view)
{
    CommandRegistry& c = view.Doc().Commands();
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    movie.SetSoundFile(TheApp().m_soundFile);
    // The sink gets a function and not a path, so it can ask for the sound file in force at the
    // time.
    movie.SetSoundSink(MakeMovieSoundSink(movie, [&movie] { return movie.SoundFile(); }));

    c.Add(
        ID_MOVIE_START, [&movie] { movie.Start(); },
        [&view, &movie] { return view.GetCurrentData() && !movie.IsRunning(); });
    c.Add(
        ID_MOVIE_STOP, [&movie] { movie.Stop(); }, [&movie] { return movie.IsRunning(); });
    // The empty third argument leaves this command without an enabling condition; the fourth
    // supplies its check mark.
    c.Add(
        ID_MOVIE_ALL_DATA, [&movie] { movie.SetAllData(!movie.AllData()); }, {},
        [&movie] { return movie.AllData(); });
    c.Add(
        ID_SOUND_ON_MOVIE, [&movie] { movie.SetSound(!movie.Sound()); },
        [&movie] { return !movie.SoundFile().empty(); }, [&movie] { return movie.Sound(); });

    CCanvasDocument& doc = CCanvasDocument::Of(view);
    c.Add(ID_FILE_SAVE, [&doc] { doc.Save(); });
    c.Add(ID_FILE_SAVE_AS, [&doc] { doc.SaveAs(); });
    const CommandId recent[] = {ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE2, ID_FILE_MRU_FILE3,
                                ID_FILE_MRU_FILE4};
    // The index is captured by value, giving each entry its own. With two recent files, entries 0
    // and 1 are enabled and 2 and 3 are not.
    for (int k = 0; k < 4; ++k)
        c.Add(
            recent[k], [&doc, k] { doc.OpenRecent(k); },
            [&doc, k] { return int(doc.RecentFiles().size()) > k; });
    c.Add(ID_FILE_PRINT, [&view] { Print(view); });
    c.Add(ID_FILE_PRINT_PREVIEW, [&view] { PrintPreview(view); });
    c.Add(ID_FILE_PRINT_SETUP, [&view] {
        QPageSetupDialog dlg(&CanvasPrinter(), &view);
        dlg.exec();
    });

    CDlgCanvasMap& map = CDlgCanvasMap::Of(view);
    // One command both opens and closes the map, and its check mark follows whether the map is
    // open.
    c.Add(
        ID_CANVAS_MAP, [&map] { map.Toggle(); }, {}, [&map] { return map.IsOpen(); });
}
