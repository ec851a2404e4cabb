/*
 * Carries a calculation's progress to whatever sink the installed factory makes. ScopedProgress
 * asks the factory once, starts the sink and finishes it in the destructor; without a factory or
 * sink its calls do nothing. ScopedHeadlessProgress swaps in a factory of recording sinks and puts
 * the old one back, so nested ones must end in reverse order.
 */
#include "processing/Progress.h"

#include <utility>

namespace processing {

namespace {

ProgressFactory& Factory()
{
    static ProgressFactory factory;
    return factory;
}

class HeadlessSink : public ProgressSink {
public:
    explicit HeadlessSink(std::shared_ptr<ProgressRecord> record) : m_record(std::move(record)) {}
    void Start(std::int64_t maximum, const std::string& title) override
    {
        // Counts up across calculations, while the fields below describe the latest one alone.
        ++m_record->calculations;
        m_record->maximum = maximum;
        m_record->title = title;
        m_record->last = -1;
        m_record->reports = 0;
    }
    void Set(std::int64_t position) override
    {
        m_record->last = position;
        ++m_record->reports;
    }
    void Finish() override {}

private:
    std::shared_ptr<ProgressRecord> m_record;
};

}  // namespace

ProgressFactory SetProgressFactory(ProgressFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

ScopedProgress::ScopedProgress(std::int64_t maximum, const std::string& title)
{
    if (Factory())
        m_sink = Factory()();
    if (m_sink)
        m_sink->Start(maximum, title);
}

ScopedProgress::~ScopedProgress()
{
    if (m_sink)
        m_sink->Finish();
}

void ScopedProgress::Set(std::int64_t position)
{
    if (m_sink)
        m_sink->Set(position);
}

ScopedHeadlessProgress::ScopedHeadlessProgress() : m_record(std::make_shared<ProgressRecord>())
{
    // The lambda shares the record, so a sink that outlives this object can still write to it.
    auto record = m_record;
    m_previous = SetProgressFactory(
        [record]() -> std::unique_ptr<ProgressSink> { return std::make_unique<HeadlessSink>(record); });
}

ScopedHeadlessProgress::~ScopedHeadlessProgress()
{
    SetProgressFactory(std::move(m_previous));
}

}  // namespace processing
