// The context menus of the canvas (right button): which menu shows, its
// items, and the item states of the measurement menu. Widget-free; the view
// builds the Qt menu from these nodes (app/CommandTable.h's MenuNode).
#pragma once

#include "app/CommandTable.h"

#include <string>
#include <vector>

namespace view {

enum class ContextMenuKind {
    None,
    SubImage,      // "Delete sub Image", "BMP export"
    Measurement,   // the measurement menu
    Lines,         // "Delete Line", "Modify", "&Copy\tCtrl+C"
    Texts,         // "Delete Text", "Modify", "&Copy\tCtrl+C"
    LinesAndTexts  // "Delete Line/Text ", "&Copy\tCtrl+C"
};
ContextMenuKind ChooseContextMenu(bool currentImage, bool currentData, bool linesSelected,
                                  bool textsSelected);
const std::vector<MenuNode>& ContextMenuItems(ContextMenuKind kind);

// What decides the measurement menu's own item states.
struct MeasurementMenuInput {
    std::string extension;  // lower case with the dot
    bool hx05 = false;      // the four-channel HX05 Sarnex format
    bool currentWave = false;
    bool currentWaveIsRegion = false;
    bool regionOn = false;          // the measurement's region setting
    bool waveBold = false;          // current wave's (or the measurement's) line width not 0
    bool paletteImage = false;      // display block switch at 504
    bool interpolation = false;     // display block switch at 508
};
struct MeasurementMenuState {
    bool boldChecked = false;
    bool stimSarnex = false;   // 32961 "for Sarnex"
    bool adcWave = false;      // 33055 "ADC Input Wave Display( for Sarnex)"
    bool stimHx02 = false;     // 33070 "for HX02"
    bool roiPointsCsv = false; // 32978
    bool pixelNumCsv = false;  // 33022
};
MeasurementMenuState MeasurementMenuStates(const MeasurementMenuInput& in);

// Extensions compare exactly, in lower case with the dot; a measurement's
// extension is kept in lower case after every load.
bool ExtensionIs(const std::string& extension, const char* lowerCaseWithDot);

}  // namespace view
