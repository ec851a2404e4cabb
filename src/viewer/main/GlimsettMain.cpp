// Glimsett, the data-file viewer.
#include "data/DataSettings.h"
#include "platform/SharedSection.h"
#include "viewer/ProgramArguments.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "viewer/gui/SingleInstance.h"

#include <cstdint>
#include <limits>

int main(int argc, char** argv)
{
    return viewer::RunFolderProgram(
        argc, argv, "Glimsett", &viewer::GlimsettFolderArgument,
        [](const std::optional<std::string>& folder) {
            // The preview reads its files into private memory, without a size
            // limit, and shows the Holvex01 region inset as recorded.
            platform::SharedSection::SetPrivateMemory(true);
            SetMaxMemSizeMb(std::numeric_limits<std::int32_t>::max());
            SetDataFullMode(false);

            // A folder that does not exist is reported and never stored: the
            // viewer opens on the data root.
            std::string missing = folder ? viewer::TakeStartFolderArgument(*folder) : "";
            auto frame = std::make_unique<CGlimsettFrame>();
            CGlimsettFrame* f = frame.get();
            return viewer::FolderWindow{std::move(frame),
                                        [f](const std::string& shown) { f->ShowFolder(shown); },
                                        std::move(missing)};
        });
}
