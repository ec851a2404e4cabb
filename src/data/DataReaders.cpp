// The built-in data-file readers, one registration each. A reader's own file
// holds its work (CRmData::Read...); here it is bound to its extensions.
#include "data/CRmData.h"
#include "data/ReaderRegistry.h"

namespace {

using Outcome = DataReader::Outcome;
using Kind = DataReader::Outcome::Kind;

// For readers that report success as nonzero. Their failures end as Failed, never as
// NeedsThinning, which fits their having no loadThinned.
Outcome LoadedOrFailed(std::int32_t ok)
{
    return ok ? Outcome{Kind::Loaded, 0} : Outcome{Kind::Failed, 0};
}

// The analog channels a Sarnex recording carries in its frame columns.
std::int32_t ExtractSarnex(CRmData& d)
{
    return d.m_hx05Format ? d.ExtractSarnexAnalog4() : d.ExtractSarnexAnalog();
}

// Binds the reader whose result is a number rather than a flag: a non-negative value is passed on
// in the outcome, and -1 asks for a thinned read.
DataReader Sarnex()
{
    DataReader r;
    r.extensions = {".rsh"};
    r.fileKind = "Sarnex Data File";
    r.load = [](CRmData& d, std::int32_t camera) {
        std::int32_t marker = 0;
        const std::int32_t read = d.ReadRshFile(camera, marker);
        // Must be stored before ExtractSarnex runs, since that picks the extraction by this flag.
        d.m_hx05Format = marker;
        // After a negative read there is nothing to extract; the 1 keeps the test below from
        // taking the skipped step for a failed extraction.
        const std::int32_t extracted = read >= 0 ? ExtractSarnex(d) : 1;
        if (read == -1 || extracted == 0)
            return Outcome{Kind::NeedsThinning, 0};
        return Outcome{Kind::Loaded, read};
    };
    r.loadThinned = [](CRmData& d, std::int32_t camera, std::int32_t start, std::int32_t end,
                       std::int32_t step) {
        // The format flag is not set in this lambda, so ExtractSarnex goes by the value the
        // measurement holds at that point, such as the one stored by load.
        const std::int32_t read = d.ReadRshFileThinned(camera, start, end, step);
        if (read < 0 || ExtractSarnex(d) == 0)
            return std::int32_t(-1);
        return read;
    };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetRshHeaderText(l); };
    r.openable = true;
    return r;
}

DataReader Gsd()
{
    DataReader r;
    r.extensions = {".gsd"};
    r.fileKind = "GSD Data File";
    r.load = [](CRmData& d, std::int32_t) {
        // A zero from the full read leads to the thinned read, not to Failed.
        return d.ReadGsdFile() == 0 ? Outcome{Kind::NeedsThinning, 0} : Outcome{Kind::Loaded, 0};
    };
    r.loadThinned = [](CRmData& d, std::int32_t, std::int32_t start, std::int32_t end,
                       std::int32_t step) {
        // Translates the result: the reader reports failure as 0, while loadThinned reports it as
        // -1 and success here as 0.
        return d.ReadGsdFileThinned(start, end, step) == 0 ? std::int32_t(-1) : std::int32_t(0);
    };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetGsdHeaderText(l); };
    r.openable = true;
    return r;
}

DataReader Holvex01()
{
    DataReader r;
    r.extensions = {".dml", ".dmh"};
    r.fileKind = "Holvex01 Data File";
    r.load = [](CRmData& d, std::int32_t) {
        // The && keeps the order: analog extraction runs only once the frames have been read, and
        // a zero from either step makes the load fail.
        return LoadedOrFailed(d.ReadHolvex01File() && d.ExtractHx01Analog());
    };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetDmlHeaderText(l); };
    r.openable = true;
    return r;
}

DataReader Hx02Previous()
{
    DataReader r;
    r.extensions = {".dmm"};
    r.fileKind = "Zive02 Data File";
    r.load = [](CRmData& d, std::int32_t) {
        return LoadedOrFailed(d.ReadDmmFile() && d.ExtractHx02PrevAnalog());
    };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetDmmHeaderText(l); };
    r.openable = true;
    return r;
}

DataReader Hx02Header()
{
    DataReader r;
    r.extensions = {".dmn"};  // a header of its own, no frames to load
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetDmnHeaderText(l); };
    return r;
}

// Shared by two extensions that differ only in the member function reading the frames. The lambda
// captures that pointer by value, so it stays valid after this function returns; the header text
// comes from the same method for both.
DataReader Ziziruze(const char* extension, std::int32_t (CRmData::*read)())
{
    DataReader r;
    r.extensions = {extension};
    r.fileKind = "Ziziruze Data File";
    r.load = [read](CRmData& d, std::int32_t) { return LoadedOrFailed((d.*read)()); };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetFrmHeaderText(l); };
    r.openable = true;
    return r;
}

// Sets no headerText, unlike the other readers here.
DataReader Tiff()
{
    DataReader r;
    r.extensions = {".tif", ".tiff", ".lsm"};
    r.fileKind = "TIFF File";
    r.load = [](CRmData& d, std::int32_t) { return LoadedOrFailed(d.ReadTiffFile()); };
    r.openable = true;
    return r;
}

DataReader Avi()
{
    DataReader r;
    r.extensions = {".avi"};
    r.fileKind = "AVI File";
    r.load = [](CRmData& d, std::int32_t) { return LoadedOrFailed(d.ReadAviFile()); };
    r.headerText = [](CRmData& d, std::vector<std::string>& l) { return d.GetAviHeaderText(l); };
    r.openable = false;  // opened from the File List only
    return r;
}

}  // namespace

// Adds one entry per builder call. A reader that can return NeedsThinning must also set
// loadThinned, as Sarnex and Gsd do.
void RegisterDataReaders(ReaderRegistry& registry)
{
    registry.Add(Sarnex());
    registry.Add(Gsd());
    registry.Add(Holvex01());
    registry.Add(Hx02Previous());
    registry.Add(Hx02Header());
    registry.Add(Ziziruze(".frm", &CRmData::ReadFrmFile));
    registry.Add(Ziziruze(".afm", &CRmData::ReadAfmFile));
    registry.Add(Tiff());
    registry.Add(Avi());
}
