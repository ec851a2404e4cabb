/*
 * Keeps the viewer's start folder and data kind in one profile section, opening the profile anew
 * in each call, so nothing is cached here. Both writers call Sync before they return.
 */
#include "viewer/ViewerProfile.h"

#include "platform/Folders.h"
#include "platform/Profile.h"
#include "viewer/ProgramArguments.h"

namespace viewer {

namespace {
constexpr const char* kSection = "Tarqo";
}

std::string ReadStartFolder()
{
    return platform::Profile("Glimsett")
        .GetString(kSection, "DirName1", folders::DataRoot().string());
}

void WriteStartFolder(const std::string& folder)
{
    platform::Profile p("Glimsett");
    p.WriteString(kSection, "DirName1", folder);
    p.Sync();
}

std::string TakeStartFolderArgument(const std::string& folder)
{
    std::string message = MissingFolderMessage(folder);
    // An empty message means the folder can be used; otherwise the data root replaces it.
    WriteStartFolder(message.empty() ? folder : folders::DataRoot().string());
    return message;
}

int ReadDataKind()
{
    return platform::Profile("Glimsett").GetInt(kSection, "DataKind", 1);
}

void WriteDataKind(int kind)
{
    platform::Profile p("Glimsett");
    p.WriteInt(kSection, "DataKind", kind);
    p.Sync();
}

}  // namespace viewer
