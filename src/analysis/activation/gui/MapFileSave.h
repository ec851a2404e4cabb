// "Save" of the map windows: the picture (BMP, JPEG) or the table (CSV),
// chosen by the file's extension.
#pragma once

#include <functional>
#include <optional>
#include <string>

class CModelessWindow;

// Without `path`, asks for a file named after the window's measurement with
// `suffix` ("-SlopeMap"); writes the picture or the table by the extension
// (without regard to case) and shows "file saved : <path>" when it was written.
void SaveMapFile(CModelessWindow& window, std::optional<std::string> path, const std::string& suffix,
                 const std::function<bool(const std::string&)>& saveImage,
                 const std::function<bool(const std::string&)>& saveCsv);
