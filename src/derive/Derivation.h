// The derivation sequence: every new measurement made from an existing one
// (the source) gets a unique name, a path from its base name, byte copies of
// the source's records, the derived state, and then a creator that allocates
// and fills its frame store. The source is only read. The caller adds a
// successful result to the canvas (the view's AddData); a failed one is
// destroyed, which releases whatever its creator allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRmData;
class CTarqoDoc;

namespace derive {

// What the sequence needs of the view's data list (the measurements in
// memory, in canvas order).
struct DataListInfo {
    std::vector<std::string> paths;         // data file paths
    std::vector<std::string> displayNames;  // shown names
    std::vector<std::string> mappingNames;  // frame-store names
};
DataListInfo DescribeDataList(const std::vector<const CRmData*>& list);
// The same of a document's data list.
DataListInfo DescribeDataList(const CTarqoDoc& doc);

// A creator fills the new measurement from the source: 1 on success, 0 after
// its own message.
using Creator = std::function<std::int32_t(CRmData& made, const CRmData& source)>;

// How the base name enters the derived name: cut to 74 bytes (the
// derivation commands), or whole as far as a name field holds it (the
// analog import, which does not shorten its name).
enum class BaseName { Cut, Whole };

// Steps 4 to 7: the derived name from the base (cut to 74 bytes unless
// `base` says Whole, counter from the data list), the path base + the
// source's extension, the three records copied, state derived, title,
// display name and mapping name := the derived name (the mapping name
// numbered further only while the list or a section holds it already,
// view::MakeWholeMappingName).
std::unique_ptr<CRmData> NewDerivedData(const CRmData& source, const std::string& baseName,
                                        const DataListInfo& list, BaseName base = BaseName::Cut);

// Steps 4 to 9 without the adding: the new measurement after its creator
// succeeded, or null (nothing is left behind).
std::unique_ptr<CRmData> RunDerivation(const CRmData& source, const std::string& baseName,
                                       const DataListInfo& list, const Creator& creator,
                                       BaseName base = BaseName::Cut);

// The hook through which the canvas takes a new measurement (the view's
// AddData); until the hub installs one, results are kept by nobody.
using AddDataHook = std::function<void(std::unique_ptr<CRmData>)>;
void SetAddDataHook(AddDataHook hook);
// Hands a new measurement to the hook; false (and the measurement is
// destroyed) when none is installed.
bool AddToCanvas(std::unique_ptr<CRmData> made);

}  // namespace derive
