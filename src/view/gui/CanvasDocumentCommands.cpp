#include "view/gui/CanvasDocumentCommands.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "view/PrintLayout.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CanvasPrinting.h"
#include "view/gui/MovieSound.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace {

// The printer of the canvas, kept for the program's run (page setup).
QPrinter& CanvasPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void Print(CTarqoView& view)
{
    QPrinter& printer = CanvasPrinter();
    const int pages = view::PrintPageCount(view.CanvasHeight(), view.CanvasPages());
    QPrintDialog dlg(&printer, &view);
    dlg.setMinMax(1, pages);
    printer.setFromTo(1, pages);
    if (dlg.exec() == QDialog::Accepted)
        PrintCanvas(view, printer);
}

void PrintPreview(CTarqoView& view)
{
    QPrintPreviewDialog dlg(&CanvasPrinter(), &view);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                     [&view](QPrinter* printer) { PrintCanvas(view, *printer); });
    dlg.exec();
}

}  // namespace

void RegisterCanvasDocumentCommands(CTarqoView& view)
{
    CommandRegistry& c = view.Doc().Commands();
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    movie.SetSoundFile(TheApp().m_soundFile);
    movie.SetSoundSink(MakeMovieSoundSink(movie, [&movie] { return movie.SoundFile(); }));

    c.Add(
        ID_MOVIE_START, [&movie] { movie.Start(); },
        [&view, &movie] { return view.GetCurrentData() && !movie.IsRunning(); });
    c.Add(
        ID_MOVIE_STOP, [&movie] { movie.Stop(); }, [&movie] { return movie.IsRunning(); });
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
    c.Add(
        ID_CANVAS_MAP, [&map] { map.Toggle(); }, {}, [&map] { return map.IsOpen(); });
}
