// rmdump's canvas-file mode: reads a .rmg into a document as Falvora opens
// it, writes a document as a .rmg, and prints what was read as JSON.
#pragma once

#include <string>
#include <vector>

struct CanvasDumpOptions {
    std::string readCanvas;               // --read-canvas IN.rmg
    std::string writeCanvas;              // --write-canvas OUT.rmg
    std::vector<std::string> relocate;    // --relocate PATH, answers in order
    std::string rawOut;                   // --raw-out DIR: the maps
    std::vector<std::string> dataFiles;   // placed on the canvas when nothing is read
};

// Runs the canvas mode; returns the exit code (0 ok, 1 refused or failed).
int RunCanvasDump(const CanvasDumpOptions& options);
