/*
 * Adds the command that saves a canvas page as a picture. It asks for the file first and the page
 * second, then writes under a wait cursor; cancelling either dialog saves nothing.
 */
#include "falvora/gui/CanvasImageCommand.h"

#include "app/CommandTable.h"
#include "export/OwnRecording.h"
#include "export/gui/ExportCommands.h"
#include "platform/FileDialogs.h"
#include "view/gui/CDlgSelectCanvasPage.h"
#include "view/gui/CTarqoView.h"

#include <QGuiApplication>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kCanvasImageFilter = "BMP|*.bmp|JPEG|*.jpg|PNG|*.png||";

// The filter and the page chosen last, for this run of the program.
struct CanvasImageChoice {
    int filter = 0;
    int page = 0;
};

}  // namespace

void RegisterCanvasImageCommand(CTarqoView& view)
{
    // The command's lambda shares ownership, so the last choices survive between runs of the
    // command.
    auto choice = std::make_shared<CanvasImageChoice>();
    view.Doc().Commands().Add(ID_SAVE_CANVAS_IMAGE, [&view, choice] {
        const std::optional<filedialog::Answer> answer =
            AskExportFileAnswer(exporting::RecordingsOf(view.Doc()), "CanvasImage", kCanvasImageFilter,
                                choice->filter);
        if (!answer)
            return;
        // A pattern not found in the list gives a negative index, which becomes 0, the BMP entry.
        // The filter is remembered even if the page dialog is then cancelled.
        choice->filter = std::max(0, filedialog::FilterIndex(kCanvasImageFilter, answer->pattern));
        CDlgSelectCanvasPage dlg(&view, choice->page);
        if (dlg.exec() != QDialog::Accepted)
            return;
        choice->page = dlg.m_page;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const int saved = SaveCanvasImage(view, answer->path, choice->page);
        QGuiApplication::restoreOverrideCursor();
        if (saved == 1)
            view.Doc().ShowStatusText("file saved : " + answer->path);
    });
}
