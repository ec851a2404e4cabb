// Second process for the open-recording tests: holds FILE (and the further
// files after the mode) as the files of an open recording ("local": for its
// own writes only), says "ready" once it is registered, and holds them until
// its standard input ends. Each line "write PATH" on its input writes PATH
// through the one writer and answers "written", "refused" or "failed".
//
//   recording_peer FILE [local|all] [FILE...]
#include "platform/AtomicFile.h"
#include "platform/OpenRecordings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::string> files{argv[1]};
    const bool local = argc > 2 && std::strcmp(argv[2], "local") == 0;
    for (int i = 3; i < argc; ++i) files.emplace_back(argv[i]);
    recordings::ScopedSource held([files] { return files; },
                                  local ? recordings::Share::ThisProcess : recordings::Share::AllPrograms);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command = line;
        if (!command.empty() && command.back() == '\n')
            command.pop_back();
        if (command.rfind("write ", 0) != 0)
            continue;
        platform::AtomicFile out(command.substr(6));
        const bool written = out.Write("peer\n", 5) && out.Commit();
        std::printf("%s\n", written ? "written" : out.Refused() ? "refused" : "failed");
        std::fflush(stdout);
    }
    return 0;
}
