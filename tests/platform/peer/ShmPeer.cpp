// Second process for the shared-section tests: opens a section read-only by
// its logical name and prints its size and bytes as hex; "write" tries to
// write through the read-only mapping (which must not be possible).
#include "platform/SharedSection.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    auto s = platform::SharedSection::OpenReadOnly(argv[1]);
    if (!s) {
        std::printf("none\n");
        return 1;
    }
    if (argc > 2 && std::strcmp(argv[2], "write") == 0)
        return s->WritableData() == nullptr ? 0 : 3;  // no writable pointer is handed out
    std::printf("%zu ", s->Size());
    for (std::size_t i = 0; i < s->Size(); ++i)
        std::printf("%02x", s->Data()[i]);
    std::printf("\n");
    return 0;
}
