// Pexmora, the thumbnail browser.
#include "thumbnails/gui/CPexmoraFrame.h"
#include "viewer/ProgramArguments.h"
#include "viewer/gui/SingleInstance.h"

int main(int argc, char** argv)
{
    return viewer::RunFolderProgram(
        argc, argv, "Pexmora", &viewer::PexmoraFolderArgument,
        [](const std::optional<std::string>& argument) {
            // A folder that does not exist is reported; the browser shows the data root.
            const viewer::StartFolder start = viewer::PexmoraStartFolder(argument);
            auto frame = std::make_unique<CPexmoraFrame>(start.folder);
            CPexmoraFrame* f = frame.get();
            return viewer::FolderWindow{std::move(frame),
                                        [f](const std::string& folder) { f->ShowFolder(folder); },
                                        start.message};
        });
}
