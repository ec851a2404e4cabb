// Progress of a long calculation, without widgets.
//
// A calculation reports through a ScopedProgress: it names the number of
// steps it will report (as a rule the pixels of the region), reports the step
// reached as it goes, and the report ends with the object, on every path.
// Where the reports go is installed once per program: Falvora installs the
// progress window CDlgCalcProcess (processing/gui), rmcalc and the tests a
// headless sink that only keeps the last report. Without a factory nothing is
// shown.
//
// GUI thread only: a parallel loop reports from outside its parallel region
// (for example after each block of rows), never from a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace processing {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Called once before the first Set: the range is 0 .. maximum; the title
    // names the calculation (empty: the sink's own).
    virtual void Start(std::int64_t maximum, const std::string& title) = 0;
    // The step reached; values outside the range are clamped by the sink.
    virtual void Set(std::int64_t position) = 0;
    // Called once at the end, on success and on failure.
    virtual void Finish() = 0;
};

// Makes the sink of one calculation; may return null (nothing shown).
using ProgressFactory = std::function<std::unique_ptr<ProgressSink>()>;

// Installs the program's factory; returns the previous one. An empty factory
// shows nothing.
ProgressFactory SetProgressFactory(ProgressFactory factory);

// One calculation's report.
class ScopedProgress {
public:
    explicit ScopedProgress(std::int64_t maximum, const std::string& title = {});
    ~ScopedProgress();
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;
    void Set(std::int64_t position);

private:
    std::unique_ptr<ProgressSink> m_sink;
};

// The headless sink: remembers the range and the last position, and how many
// calculations reported (rmcalc prints them; tests assert them).
struct ProgressRecord {
    int calculations = 0;
    std::int64_t maximum = 0;
    std::int64_t last = -1;
    int reports = 0;
    std::string title;
};

// Installs a factory of headless sinks writing into the record while alive,
// and restores the previous factory after.
class ScopedHeadlessProgress {
public:
    ScopedHeadlessProgress();
    ~ScopedHeadlessProgress();
    ScopedHeadlessProgress(const ScopedHeadlessProgress&) = delete;
    ScopedHeadlessProgress& operator=(const ScopedHeadlessProgress&) = delete;
    const ProgressRecord& Record() const { return *m_record; }

private:
    std::shared_ptr<ProgressRecord> m_record;
    ProgressFactory m_previous;
};

}  // namespace processing
