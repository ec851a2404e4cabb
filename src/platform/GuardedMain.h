// The last line behind the bounds on outside data: an allocation that fails
// anywhere in a run is reported with the out-of-memory message instead of
// ending the process by abort. Every allocation sized by outside data is
// bounded where it is made; this only catches what those bounds let through.
#pragma once

#include <cstdio>
#include <new>

namespace platform {

// "Error: Out of memory! The last operation was not completed."
inline const char* OutOfMemoryText()
{
    return "Error: Out of memory! The last operation was not completed.";
}

// Runs a command-line tool's `body` (returns the exit code); a std::bad_alloc
// that escapes it prints "<tool>: <out-of-memory message>" on stderr and gives
// exit code 1, the code of a failed run.
template <class Body>
int RunGuardedMain(const char* tool, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s\n", tool, OutOfMemoryText());
        return 1;
    }
}

}  // namespace platform
