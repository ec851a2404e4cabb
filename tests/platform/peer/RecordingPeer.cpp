// Second process for the open-recording tests: holds FILE as the file of an
// open recording ("local": for its own writes only), says "ready" once it
// is registered, and holds it until its standard input ends.
#include "platform/OpenRecordings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string file = argv[1];
    const bool local = argc > 2 && std::strcmp(argv[2], "local") == 0;
    recordings::ScopedSource held([file] { return std::vector<std::string>{file}; },
                                  local ? recordings::Share::ThisProcess : recordings::Share::AllPrograms);
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {}
    return 0;
}
