// The kind of file a save name of a map window asks for, by its extension
// compared without regard to case ("map.BMP" is a BMP file).
#pragma once

#include <string>

enum class MapFileKind { Bmp, Jpg, Csv, Other };
MapFileKind MapFileKindOf(const std::string& path);
