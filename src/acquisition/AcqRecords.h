// Settings records of the HX02 acquisition beside AqsSetup and AqsPulseInfo
// (data/RmRecords.h): the cardiac stimulator settings and the default name of
// acquired data, the defaults of all four, and the number checks of the
// acquisition texts.
#pragma once

#include "data/RmRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The cardiac stimulator settings (100 bytes, 25 int32, little endian).
struct CardiacSetup {
    static constexpr std::size_t kSize = 100;
    std::int32_t plsWidth = 10;     // pulse width x 100
    std::int32_t s1 = 1100;         // S1 interval x 10
    std::int32_t s1On = 1;
    std::int32_t s2 = 800;
    std::int32_t s2On = 1;
    std::int32_t s3 = 800;
    std::int32_t s3On = 1;
    std::int32_t s4 = 800;
    std::int32_t s4On = 1;
    std::int32_t numS1 = 5;
    std::int32_t contMode = 1;
    std::int32_t autoDecOn = 1;
    std::int32_t autoDecStep = 50;  // x 10
    std::int32_t autoDecRep = 5;
    std::int32_t pause = 1000;
    std::int32_t trgSrc = 1;        // 1 internal, 2 external
    std::int32_t trgSel = 0;
    std::int32_t trgOffset = -500;  // x 10
    std::int32_t reserved72 = 1;
    std::int32_t cardShutterDelay = 1000;
    std::int32_t reserved80 = 1;
    std::int32_t daqDelay = 0;      // frames
    std::int32_t reserved88 = 1;
    std::int32_t reserved92 = 1;
    std::int32_t reserved96 = 1;

    void Pack(std::span<std::uint8_t> out) const;
    static CardiacSetup Unpack(std::span<const std::uint8_t> in);
    bool operator==(const CardiacSetup&) const = default;
};

// The default name of acquired data (18 bytes): header char[8], last date
// char[8] ("%y%m%d"), next number int16.
struct AcqDataName {
    static constexpr std::size_t kSize = 18;
    std::string header = "ANA";
    std::string lastDate;
    std::int16_t nextNo = 1;

    void Pack(std::span<std::uint8_t> out) const;
    static AcqDataName Unpack(std::span<const std::uint8_t> in);
    bool operator==(const AcqDataName&) const = default;
};

// The master copies' values at construction; bytes no field names are 0.
AqsSetup DefaultAqsSetup();
AqsPulseInfo DefaultAqsPulseInfo();

// Empty passes; up to the first CR or LF only digits and '.', at most two '.'.
bool IsNumericText(std::string_view text);
// As IsNumericText, '-' also allowed, at most one '-' anywhere.
bool IsSignedNumericText(std::string_view text);
