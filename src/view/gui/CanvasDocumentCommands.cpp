#include "view/gui/CanvasDocumentCommands.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CTarqoView.h"

void RegisterCanvasDocumentCommands(CTarqoView& view)
{
    CommandRegistry& c = view.Doc().Commands();
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    movie.SetSoundFile(TheApp().m_soundFile);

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
}
