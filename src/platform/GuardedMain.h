// The last line behind the bounds on outside data: an allocation that fails
// anywhere in a run is reported with the out-of-memory message instead of
// ending the process by abort. Every allocation sized by outside data is
// bounded where it is made; this only catches what those bounds let through.
// The start of a run also makes the threads of its OpenMP regions and of
// Qt's thread pool (StartWorkerThreads), so that no computation or picture
// needs a thread made later, when memory may be short.
#pragma once

#include "platform/WorkerThreads.h"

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
// exit code 1, the code of a failed run. The worker threads are made first.
template <class Body>
int RunGuardedMain(const char* tool, Body&& body)
{
    StartWorkerThreads();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s\n", tool, OutOfMemoryText());
        return 1;
    }
}

}  // namespace platform
