/*
 * Turns a measurement's geometry into labelled text, adds the dual-processing lines when they
 * apply, and closes with whatever GetHeaderText supplies. Lines are only ever appended, so the
 * order of the push_back calls is the order of the result.
 */
#include "data/InformationLines.h"

#include "data/CRmData.h"
#include "platform/TextFile.h"

using text::FormatC;

std::vector<std::string> InformationLines(CRmData* data)
{
    std::vector<std::string> lines;
    if (!data)
        return lines;
    const RmGeometry& g = data->m_geometry;
    // Without a date the line is left out, so Data Size may come first.
    if (!g.acquisitionDate.empty())
        lines.push_back("AcquisitionDate = " + g.acquisitionDate);
    lines.push_back(FormatC("Data Size  = (%d x %d)", g.width, g.height));
    lines.push_back(FormatC("Image Size = (%d x %d)", g.roiWidth, g.roiHeight));
    lines.push_back(FormatC("SamplingTime = %.2f msec", double(g.samplingTime)));
    lines.push_back(FormatC("FrameNum = %d", g.frameCount));
    lines.push_back(FormatC("Average = %.2f", double(g.averaging)));
    // Mode 0 adds nothing; a mode other than 1 to 3 gets no title line but still gets the three
    // placement lines.
    if (data->m_state == DATA_STATE_DERIVED && data->m_dualMode != 0) {
        switch (data->m_dualMode) {
            case 1:
                lines.push_back("Dual Add ");
                break;
            case 2:
                lines.push_back("Dual Division(Instensity)");
                break;
            case 3:
                lines.push_back(FormatC("Dual Division(%%)"));
                break;
            default:
                break;
        }
        AppendAdjustmentLines(lines, *data);
    }
    lines.push_back(std::string(34, '='));
    std::vector<std::string> header;
    data->GetHeaderText(header);
    lines.insert(lines.end(), header.begin(), header.end());
    return lines;
}

void AppendAdjustmentLines(std::vector<std::string>& lines, const CRmData& d)
{
    // Adding +0.0 turns -0.0 into +0.0 and leaves every other value as it is.
    auto value = [](double v) { return v + 0.0; };
    // %g keeps six significant digits and drops trailing zeros: 1.50 gives 1.5.
    lines.push_back(FormatC("Adjustment Pos =(%g,%g)", value(d.m_dualAdjX), value(d.m_dualAdjY)));
    lines.push_back(FormatC("Adjustment Rotation =%g", value(d.m_dualRotation)));
    lines.push_back(FormatC("Adjustment Gain =%g", value(d.m_dualGain)));
}
