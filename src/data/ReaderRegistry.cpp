/*
 * Looks up readers by file extension with an exact text comparison, so callers pass the lower-case
 * form.
 */
#include "data/ReaderRegistry.h"

#include "platform/Folders.h"

#include <algorithm>

void ReaderRegistry::Add(DataReader reader)
{
    // Taking the extension from earlier readers first keeps one owner for it; a reader left
    // without extensions stays listed but is never found.
    for (const std::string& ext : reader.extensions) {
        for (DataReader& r : m_readers)
            r.extensions.erase(std::remove(r.extensions.begin(), r.extensions.end(), ext),
                               r.extensions.end());
    }
    m_readers.push_back(std::move(reader));
}

// The pointer stays valid only until the next Add, which may move the vector's elements.
const DataReader* ReaderRegistry::Find(const std::string& extension) const
{
    for (const DataReader& r : m_readers)
        if (std::find(r.extensions.begin(), r.extensions.end(), extension) != r.extensions.end())
            return &r;
    return nullptr;
}

const ReaderRegistry& DataReaders()
{
    static const ReaderRegistry registry = [] {
        ReaderRegistry r;
        RegisterDataReaders(r);
        return r;
    }();
    return registry;
}

bool IsOpenableDataFile(const std::string& path)
{
    const DataReader* r = DataReaders().Find(folders::LowerExtension(path));
    return r && r->openable;
}
