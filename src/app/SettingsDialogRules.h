// The widget-free rules of the settings dialogs: the memory choices and the
// frame-count table of "Memory Control", the gain fields of "Default view
// setup", the folder chain of "Folder Name" and the result rule of the
// folder-selection function.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Memory Control ----

struct MemoryChoice {
    const char* text;
    int megabytes;
};
// " 32M" ... "  2G", in the order of the combo box.
extern const std::array<MemoryChoice, 7> MEMORY_CHOICES;

struct FrameCountRow {
    const char* kind;
    const char* size;
    int bytesPerFrame;
};
// The rows of the list "Information...".
extern const std::array<FrameCountRow, 6> FRAME_COUNT_ROWS;

// The combo entry of a memory limit, -1 when it is none of the choices.
int MemoryChoiceIndex(int megabytes);

// "MaxFrm": megabytes x 1,048,576 / bytes per frame, integer division, in 64
// bits (2 GB does not overflow); 0 for a row without bytes.
std::int64_t MaxFrames(int megabytes, int bytesPerFrame);

// HX02 memory: 512 MB is entry 0, 1024 MB entry 1; -1 for anything else.
int Hx02MemoryIndex(int megabytes);
int Hx02MemoryForIndex(int index);

// ---- Default view setup ----

// A monitor-gain text ("2.55"): the number x 10 truncated toward zero, or
// nullopt when the text is not a number (the field then keeps its value).
std::optional<std::int16_t> ParseMonitorGainTimes10(std::string_view text);
// The text of a stored monitor gain: value / 10 with "%.1f".
std::string FormatMonitorGain(std::int16_t gainTimes10);
// An image or wave gain text read as an unsigned integer: a negative or
// non-numeric text gives 0, a value above 32767 is kept at 32767.
std::int16_t ParseUnsignedGain(std::string_view text);

// ---- Folder Name ----

// The initial folder and each shorter path obtained by cutting at the last
// separator ("/" or "\"), down to the root: for /a/b: /a/b, /a, /. A
// trailing separator is ignored.
std::vector<std::string> FolderChain(const std::string& folder);

// The folder a "Folder Name" dialog starts with: a Windows path ("C:\...")
// mapped to this system (drive letters become the file system's roots, the
// suite's own folder the data root); an empty text is the data root.
std::filesystem::path InitialFolderFor(const std::string& folder);

// ---- folder selection ----

// 1 when a folder was chosen (copied into `buffer` only when it is shorter
// than `bufferSize`), 2 when cancelled (buffer unchanged).
int BrowseForFolderResult(const std::optional<std::string>& chosen, std::string& buffer,
                          std::size_t bufferSize);
