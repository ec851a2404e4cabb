// The one table of data-file readers: file extension -> how a measurement is
// loaded from it, how it is loaded thinned (every step-th frame of a range,
// when the whole recording does not fit), and its header text. Loading
// (CRmData::Load), the header text (CRmData::GetHeaderText) and the open
// requests and drops of the main program (IsOpenableDataFile) all look
// readers up here.
//
// A new reader is its own file in src/data plus one line in DataReaders.cpp
// (RegisterDataReaders). Widget-free; the table is built once, on first use,
// and only read afterwards (also from the pipe receivers' threads).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRmData;

struct DataReader {
    // What a load gave: the measurement is read (value as CRmData::Load
    // returns it: 0, or 1 for camera 0 of a dual-camera recording), it
    // needs a thinned read (the whole file does not fit or could not be
    // read at once), or it failed (messages shown).
    struct Outcome {
        enum class Kind { Loaded, NeedsThinning, Failed } kind = Kind::Failed;
        std::int32_t value = 0;
    };

    // Lower case, with the dot (".gsd").
    std::vector<std::string> extensions;
    // The file's name in the reader's messages ("Holvex01 Data File").
    std::string fileKind;
    // Reads the file of data.GetPath() (camera `cameraIndex` of a dual
    // recording). Unset: the extension has a header text only.
    std::function<Outcome(CRmData& data, std::int32_t cameraIndex)> load;
    // Reads every step-th frame of start..end; -1 failed, else as `load`'s
    // value. Unset: a load that needs thinning fails.
    std::function<std::int32_t(CRmData& data, std::int32_t cameraIndex, std::int32_t start,
                               std::int32_t end, std::int32_t step)>
        loadThinned;
    // The header text (1 produced, 0 not readable, message shown). Unset:
    // the format has none (no lines, 1).
    std::function<std::int32_t(CRmData& data, std::vector<std::string>& lines)> headerText;
    // Opened when dropped on the main window or asked for by another program.
    bool openable = false;
};

class ReaderRegistry {
public:
    // Adds a reader; a later reader of an extension replaces the earlier one.
    void Add(DataReader reader);
    // The reader of an extension (lower case with the dot); null: none.
    const DataReader* Find(const std::string& extension) const;
    const std::vector<DataReader>& Readers() const { return m_readers; }

private:
    std::vector<DataReader> m_readers;
};

// The program's readers (RegisterDataReaders, built on first use).
const ReaderRegistry& DataReaders();
// The built-in readers: one line each.
void RegisterDataReaders(ReaderRegistry& registry);

// Whether a dropped file or another program's open request opens `path` as
// data (its extension, judged as the local requests judge it).
bool IsOpenableDataFile(const std::string& path);
