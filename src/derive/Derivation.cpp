/*
 * Builds a derived measurement in two stages: NewDerivedData names it and copies the source's
 * records, then RunDerivation lets a creator fill it. The names already in use arrive as a
 * DataListInfo, so naming does not need the document itself. AddToCanvas passes a finished result
 * to one hook shared by the whole process, which SetAddDataHook has to install first.
 */
#include "derive/Derivation.h"

#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"

namespace derive {

DataListInfo DescribeDataList(const std::vector<const CRmData*>& list)
{
    DataListInfo info;
    for (const CRmData* d : list) {
        // Null entries are skipped in all three vectors alike, so these stay parallel, but their
        // indexes can fall behind the positions in `list`.
        if (!d)
            continue;
        info.paths.push_back(d->GetPath());
        info.displayNames.push_back(d->m_info.displayName);
        info.mappingNames.push_back(d->m_info.mappingName);
    }
    return info;
}

DataListInfo DescribeDataList(const CTarqoDoc& doc)
{
    std::vector<const CRmData*> list;
    for (const auto& d : doc.GetDataList()) list.push_back(d.get());
    return DescribeDataList(list);
}

std::unique_ptr<CRmData> NewDerivedData(const CRmData& source, const std::string& baseName,
                                        const DataListInfo& list, BaseName rule)
{
    const std::string base = rule == BaseName::Cut ? view::CutDerivedBase(baseName) : baseName;
    const std::string name = view::MakeCountedName(base, list.paths, list.displayNames);
    // The path takes the base, not the counted name, so repeated derivations from one base and
    // extension get equal paths.
    const std::string path = base + source.m_extension;
    auto made = std::make_unique<CRmData>(path);
    made->m_geometry = source.m_geometry;
    made->m_info = source.m_info;
    made->m_analogLayout = source.m_analogLayout;
    made->m_state = DATA_STATE_DERIVED;
    made->m_sourceFile = source.RecordingBehind();
    made->m_info.title = name;
    made->m_info.displayName = name;
    made->m_info.mappingName = view::MakeWholeMappingName(name, list.mappingNames);
    return made;
}

std::unique_ptr<CRmData> RunDerivation(const CRmData& source, const std::string& baseName,
                                       const DataListInfo& list, const Creator& creator,
                                       BaseName rule)
{
    auto made = NewDerivedData(source, baseName, list, rule);
    // An empty creator or any result but 1 counts as failure, and returning null destroys `made`.
    if (!creator || creator(*made, source) != 1)
        return nullptr;
    return made;
}

namespace {
AddDataHook& Hook()
{
    static AddDataHook hook;
    return hook;
}
}  // namespace

void SetAddDataHook(AddDataHook hook)
{
    Hook() = std::move(hook);
}

bool AddToCanvas(std::unique_ptr<CRmData> made)
{
    if (!made || !Hook())
        return false;
    Hook()(std::move(made));
    return true;
}

}  // namespace derive
