// JSON of the measurement's records (geometry, analog layout, display
// block), shared by rmdump's data-file and canvas-file modes and acqtool.
#pragma once

#include "data/RmRecords.h"

#include "ToolIo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dumpjson {

using Obj = toolio::JsonObject;
using toolio::JsonList;

// Turns three in-memory records into JSON text, one function per record, each returning a complete
// object as a string. The functions read the record they are given and write nothing to disk or
// stdout, so the caller places the text, for instance as a raw value in a larger object. Fields
// are appended through toolio::JsonObject, so the call order is the key order in the output.
// Fields are written unconditionally, including those at zero or switched off by a flag.
inline std::string GeometryJson(const RmGeometry& g)
{
    // The chain works on one temporary that lives until the end of the statement; Str() returns
    // its own string, so nothing dangles. The keys also read by toolio::ReadGeometry have the same
    // spelling there. Rename one on one side only and the reader silently takes its default, such
    // as 1 for frameCount.
    return Obj()
        .I("width", g.width)
        .I("height", g.height)
        .I("roiX", g.roiX)
        .I("roiY", g.roiY)
        .I("roiWidth", g.roiWidth)
        .I("roiHeight", g.roiHeight)
        .I("frameCount", g.frameCount)
        .I("origRoiWidth", g.origRoiWidth)
        .I("origRoiHeight", g.origRoiHeight)
        .I("origFrameCount", g.origFrameCount)
        .I("valueScale", g.valueScale)
        .F("averaging", g.averaging)
        .F("samplingTime", g.samplingTime)
        .F("origSamplingTime", g.origSamplingTime)
        .I("seTotal", g.seTotal)
        .I("seOpen", g.seOpen)
        .I("seDelay", g.seDelay)
        .I("personalMarkFrame", g.personalMarkFrame)
        .S("acquisitionDate", g.acquisitionDate)
        .Str();
}

// Integers only: I() widens each field to long long, so signed and unsigned fields alike print as
// plain decimals.
inline std::string AnalogJson(const RmAnalogLayout& a)
{
    return Obj()
        .I("channelCount", a.channelCount)
        .I("samplesPerFrame", a.samplesPerFrame)
        .I("sourceColumn", a.sourceColumn)
        .I("columnStep", a.columnStep)
        .I("rowStride", a.rowStride)
        .I("frameCount", a.frameCount)
        .I("rateFactor", a.rateFactor)
        .I("unitFlag", a.unitFlag)
        .I("rangeCode", a.rangeCode)
        .I("scaleDivisor", a.scaleDivisor)
        .I("valueOffset", a.valueOffset)
        .Str();
}

inline std::string InfoJson(const RmInfoBlock& b)
{
    std::vector<std::string> cursors;
    // JsonNumber is overloaded for double and long long; the cast picks the integer form, as a
    // plain int would be ambiguous. With no cursors the list prints as [].
    for (auto c : b.frameCursors) cursors.push_back(toolio::JsonNumber((long long)c));
    std::string fontHex;
    for (auto byte : b.titleFont.bytes) {
        // Room for two hex digits and the terminating null.
        char buf[4];
        // Zero padding keeps two characters per byte, so byte n starts at character 2n: 0x0a gives
        // "0a", not "a".
        std::snprintf(buf, sizeof buf, "%02x", byte);
        fontHex += buf;
    }
    const RmMergeParams& m = b.mergeParams;
    // Add() inserts its value unquoted, so nested objects must be closed with Str() and passed to
    // Add(); S() would turn them into quoted text. For the same reason mergePartner prints as 1 or
    // null: only whether it is set, not its value. F() keeps nine significant digits and writes a
    // non-finite number as null.
    return Obj()
        .S("title", b.title)
        .S("mappingName", b.mappingName)
        .S("displayName", b.displayName)
        .Add("titleFont", Obj()
                              .I("height", b.titleFont.Height())
                              .I("weight", b.titleFont.Weight())
                              .S("faceName", b.titleFont.FaceName())
                              .S("bytes", fontHex)
                              .Str())
        .I("titleColor", b.titleColor)
        .Add("frameCursors", JsonList(cursors))
        .I("cursorCount", b.cursorCount)
        .I("timeLine", b.timeLine)
        .I("t0Frame", b.t0Frame)
        .I("startFrame", b.startFrame)
        .I("altStartFrame", b.altStartFrame)
        .I("endFrame", b.endFrame)
        .I("altEndFrame", b.altEndFrame)
        .I("movieSpeed", b.movieSpeed)
        .I("movieStep", b.movieStep)
        .I("useAltRange", b.useAltRange)
        .I("xScale", b.xScale)
        .I("xScaleLower", b.xScaleLower)
        .I("displayBase", b.displayBase)
        .I("imageGain", b.imageGain)
        .I("oldMonitorGain", b.oldMonitorGain)
        .I("imageOffset", b.imageOffset)
        .I("monitorOffset", b.monitorOffset)
        .I("threshold", b.threshold)
        .I("pseudoColor", b.pseudoColor)
        .I("showColorBar", b.showColorBar)
        .I("inverse", b.inverse)
        .I("filterMode", b.filterMode)
        .I("imageSource", b.imageSource)
        .I("eliminateNeg", b.eliminateNeg)
        .I("waveGain", b.waveGain)
        .I("waveOffset", b.waveOffset)
        .I("waveFilterTime", b.waveFilterTime)
        .I("spatialRadius", b.spatialRadius)
        .I("zero", b.zero)
        .I("circle", b.circle)
        .I("softCubic", b.softCubic)
        .I("frameLine", b.frameLine)
        .I("yScale", b.yScale)
        .I("thresholdLine", b.thresholdLine)
        .I("pointerLine", b.pointerLine)
        .I("regionFrame", b.regionFrame)
        .I("mergeOn", b.mergeOn)
        .Add("mergePartner", b.mergePartner ? "1" : "null")
        .Add("mergeParams", Obj()
                                .I("alignMaximum", m.AlignMaximum())
                                .F("xShift", m.xShift)
                                .F("yShift", m.yShift)
                                .F("zoomX", m.zoomX)
                                .F("rotation", m.rotation)
                                .F("gain", m.gain)
                                .F("zoomY", m.zoomY)
                                .Str())
        .I("mergeBackgroundOnly", b.mergeBackgroundOnly)
        .I("analogDetail", b.analogDetail)
        .I("analogGain", b.analogGain)
        .I("real", b.real)
        .I("interpolation", b.interpolation)
        .I("fmax", b.fmax)
        .I("dispVal", b.dispVal)
        .I("zoom", b.zoom)
        .I("waveSize", b.waveSize)
        .I("pointScale", b.pointScale)
        .I("divFlags", b.divFlags)
        .F("divValue", b.divValue)
        .F("divTime", b.divTime)
        .I("unsignedDisplay", b.unsignedDisplay)
        .I("monitorGain", b.monitorGain)
        .S("comment", b.comment)
        .Str();
}

}  // namespace dumpjson
