#include "data/ReaderRegistry.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cctype>

void ReaderRegistry::Add(DataReader reader)
{
    for (const std::string& ext : reader.extensions) {
        for (DataReader& r : m_readers)
            r.extensions.erase(std::remove(r.extensions.begin(), r.extensions.end(), ext),
                               r.extensions.end());
    }
    m_readers.push_back(std::move(reader));
}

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

std::string DataFileExtension(const std::string& path)
{
    const std::string name = folders::LastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool IsOpenableDataFile(const std::string& path)
{
    const DataReader* r = DataReaders().Find(DataFileExtension(path));
    return r && r->openable;
}
