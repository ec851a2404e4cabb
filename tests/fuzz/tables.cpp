// Tables read from text files: a colour table (as every reader of one reads
// it) and analog channels imported from a CSV file. Selector: 0 colour table,
// 1 analog CSV (the next six bytes give the import settings).
#include "FuzzSupport.h"

#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "export/DataCsvExport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    const fuzz::Selected in = fuzz::Select(data, size, 2);
    if (in.which == 0) {
        ColorTable t;
        ColorTableFile::Read(fuzz::WriteInput("input.csv", in.rest), t);
        return 0;
    }
    if (in.rest.size() < 6)
        return 0;
    const std::uint8_t* s = in.rest.data();
    exporting::AnalogImportSettings settings;
    settings.samplingTime = float(s[0]) / 16.0f;
    settings.rows = s[1] * 8;
    settings.channels = s[2] % 17;
    settings.startRow = s[3] % 9;
    settings.startColumn = s[4] % 9;
    static int n = 0;
    CRmData d("analog.gsd");
    d.m_info.mappingName = "csv" + std::to_string(n++);
    if (!d.AllocateFrames(4, 4, 1 + s[5] % 40))
        return 0;
    d.m_geometry.samplingTime = 0.5f;
    exporting::ImportAnalogCsv(d, fuzz::WriteInput("analog.csv", in.rest.subspan(6)), settings);
    return 0;
}
