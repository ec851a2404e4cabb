// Sequences of acquisition commands: the text (one command a line, up to
// the first empty line, "#" comments), its test against the Acquisition
// page, its expansion into the command list (lower case, loops repeated)
// and the step that carries out the next command on the acquisition engine.
#pragma once

#include "acquisition/AcqRecords.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class AcqEngine;
class AcqPageModel;

// The lines of a sequence text up to its first empty line (each at most 255
// characters, line ends removed).
std::vector<std::string> SequenceLines(const std::string& text);
// The keywords in table order; a line applies each keyword it begins with
// (compared without regard to case).
const std::vector<std::string>& SequenceKeywords();
// The value of a line: after the first "=" up to ";", trimmed, CR and LF removed.
std::string SequenceValue(const std::string& line);

// Test of a sequence against the page (the page takes every value it
// accepts). Messages as the sequencer shows them; false at the first error.
struct SequenceTest {
    int acqs = 0, saves = 0, loopDepth = 0;
    int cardiacUse = 0;
    CardiacSetup cardiac;
    std::string status;
};
// The setup files and save folders the lines name without a folder of their
// own lie in `dataFolder`, the user's data folder (as at run time).
bool TestSequence(const std::vector<std::string>& lines, AcqPageModel& page, bool noDisplay,
                  const std::string& today, SequenceTest& out, const std::string& dataFolder = {});

// A loop repeats at most kMaxSequenceLoops times, and a whole sequence
// expands to at most kMaxSequenceCommands commands.
inline constexpr long kMaxSequenceLoops = 10000;
inline constexpr std::size_t kMaxSequenceCommands = 100000;

// The command list Start hands to the acquisition window. A sequence that
// would pass either bound gives "Error[AQS 0082]: Check loop_start
// parameter! " with the loop's value and an empty list.
std::vector<std::string> ExpandSequence(const std::vector<std::string>& lines);

// The ".sqn" file: the lines up to the first empty one, CR CR LF each.
bool WriteSequenceFile(const std::filesystem::path& path, const std::string& text);
// The text of a ".sqn" file (CR LF after each line), or false after
// "Error[AQS 0040]: cananot load sequence file".
bool ReadSequenceFile(const std::filesystem::path& path, std::string& text);

// Runs a started sequence on the engine, one command a call.
class AcqSequenceRunner {
public:
    void Start(std::vector<std::string> commands, AcqEngine& engine);
    // 1 done (the next may follow at once), 0 a recording, save or wait
    // started, -1 the list has ended (onEnd called).
    int RunStep(AcqEngine& engine, AcqPageModel& page, const std::string& today);

    std::vector<std::string> commands;
    std::size_t next = 0;
    CardiacSetup cardiac;
    int cardiacUse = 0;
    std::function<void()> onEnd;
};
