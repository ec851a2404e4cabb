/*
 * Decides which context menu a click on the canvas gets, what it lists and which measurement
 * commands apply. ChooseContextMenu turns the current objects and selections into a kind, and
 * ContextMenuItems returns the fixed tree of nodes for that kind. The trees do not depend on the
 * measurement; what varies with it is worked out separately by MeasurementMenuStates and has to be
 * applied to the shown menu by the caller. Some command ids occur in more than one menu, so an id
 * alone does not tell which menu it came from.
 */
#include "view/ContextMenus.h"

namespace view {

namespace {

// The values are given by position: text, command id, separator flag, children. A change of the
// order in MenuNode has to be followed in all three helpers.
MenuNode Cmd(const char* text, CommandId id)
{
    return MenuNode{text, id, false, {}};
}
MenuNode Sep()
{
    return MenuNode{"", 0, true, {}};
}
// A popup has id 0 just as a separator has, so the flag and the children tell the two apart, not
// the id.
MenuNode Popup(const char* text, std::vector<MenuNode> children)
{
    return MenuNode{text, 0, false, std::move(children)};
}

// Lists the commands for all recorder types at once, including those that MeasurementMenuStates
// switches by file type. By the usual menu text convention "&&" in a caption shows as a single
// "&".
std::vector<MenuNode> MeasurementMenu()
{
    return {
        Cmd("External Analog Wave Display", ID_EXTERNAL_ANALOG_WAVE),
        Popup("Stim Datata Wave Display( for Sarnex/HX02)",
              {Cmd("for Sarnex", ID_STIM_WAVE_SARNEX), Cmd("for HX02", ID_STIM_WAVE_HX02)}),
        Cmd("ADC Input Wave Display( for Sarnex)", ID_ADC_WAVE_DISPLAY),
        Cmd("Exciting pixel num wave chart Display", ID_OVER_THRESHOLD_WAVE),
        Sep(),
        Cmd("Wave Display by Point", ID_WAVE_DISPLAY_BY_POINT),
        Cmd("Apply All for Wave Point", ID_APPLY_ALL_WAVE_POINT),
        Cmd("Apply all for wave point && overlay ", ID_APPLY_ALL_WAVE_POINT_OVERLAY),
        Popup("Wave Property", {Cmd("Change Wave size", ID_CHANGE_WAVE_SIZE),
                                Cmd("Change Wave color", ID_CHANGE_WAVE_COLOR),
                                Cmd("Bold Wave", ID_BOLD_WAVE)}),
        Sep(),
        Cmd("Image Zoom", ID_IMAGE_ZOOM),
        Sep(),
        Cmd("Delete Image", ID_DELETE_IMAGE),
        Cmd("Delete Wave", ID_DELETE_WAVE),
        Sep(),
        Cmd("Imformation", ID_INFORMATION),
        Cmd("Edit sampling time", ID_EDIT_SAMPLING_TIME),
        Sep(),
        Cmd("Reversing of data", ID_REVERSE_DATA),
        Cmd("Rotation of data", ID_ROTATE_DATA),
        Sep(),
        Cmd("Change data size and time", ID_CHANGE_DATA_SIZE_TIME),
        Cmd("Replace frames with surrounding frames", ID_REPLACE_FRAMES),
        Cmd("Replace pixels with surrounding pixels", ID_REPLACE_PIXELS),
        Cmd("Binning 2x2 pixels", ID_BINNING_2X2),
        Popup("Compression of number of frames",
              {Cmd("Together by step num", ID_TOGETHER_BY_STEP),
               Cmd("Extraction by step num", ID_EXTRACT_BY_STEP),
               Cmd("MaxMin by step num", ID_MAXMIN_BY_STEP)}),
        Sep(),
        Cmd("Ref Image Substitute", ID_REF_IMAGE_SUBSTITUTE),
        Cmd("Back Image Substitute", ID_BACK_IMAGE_SUBSTITUTE),
        Cmd("BMP import as background image", ID_IMPORT_BACK_BMP),
        Cmd("Check the uniformity of brightness of back image", ID_CHECK_BACK_UNIFORMITY),
        Sep(),
        Cmd("Send Tovrelle( Titled images)", ID_SEND_TO_TILE_PANEL),
        Cmd("Send to special user", ID_SEND_TO_SPECIAL_USER),
        Sep(),
        Popup("Export Function",
              {Cmd("BMP export", ID_EXPORT_BMP),
               Cmd("Image export by specifying frame No.", ID_EXPORT_IMAGES_BY_FRAME),
               Cmd("Image csv export", ID_EXPORT_IMAGE_CSV),
               Cmd("Wave csv export", ID_EXPORT_WAVE_CSV),
               Cmd("Analog Wave csv export", ID_EXPORT_ANALOG_WAVE_CSV),
               Cmd("ADC Wave csv export", ID_EXPORT_ADC_WAVE_CSV),
               Cmd("Region / ROI points csv export", ID_EXPORT_ROI_POINTS_CSV),
               Cmd("Effective pixel num csv export", ID_EXPORT_PIXEL_NUM_CSV)}),
        Popup("Import Function",
              {Cmd("Analog Wave csv import( new data create) ", ID_IMPORT_ANALOG_WAVE_CSV)}),
        Sep(),
        Cmd("Movie Start", ID_MOVIE_START),
        Cmd("Movie Stop", ID_MOVIE_STOP),
        Cmd("Movie All data", ID_MOVIE_ALL_DATA),
        Sep(),
        Cmd("Wave FFT", ID_WAVE_FFT),
        Cmd("Wave FFT for external analog data ", ID_ANALOG_WAVE_FFT),
        Sep(),
        Cmd("Extract over SD", ID_EXTRACT_OVER_SD),
        Cmd("Extract ROI", ID_EXTRACT_ROI),
        Cmd("Extract by Intensity", ID_EXTRACT_BY_INTENSITY),
    };
}

}  // namespace

ContextMenuKind ChooseContextMenu(bool currentImage, bool currentData, bool linesSelected,
                                  bool textsSelected)
{
    // The tests run from the most specific object to the least. A current image wins even when a
    // measurement is current too, since otherwise its own menu would be hidden behind the
    // measurement's.
    if (currentImage)
        return ContextMenuKind::SubImage;
    // Annotations come after the measurement: with a current measurement and selected lines, the
    // measurement menu is chosen.
    if (currentData)
        return ContextMenuKind::Measurement;
    // Has to precede the two single tests, which would otherwise catch the mixed selection and
    // offer to delete just one sort.
    if (linesSelected && textsSelected)
        return ContextMenuKind::LinesAndTexts;
    if (linesSelected)
        return ContextMenuKind::Lines;
    if (textsSelected)
        return ContextMenuKind::Texts;
    return ContextMenuKind::None;
}

// The first call builds all the lists, whatever the kind, and later calls reuse them. The returned
// reference therefore stays valid between calls, and callers need no copy.
const std::vector<MenuNode>& ContextMenuItems(ContextMenuKind kind)
{
    static const std::vector<MenuNode> none;
    static const std::vector<MenuNode> subImage = {Cmd("Delete sub Image", ID_DELETE_IMAGE),
                                                   Cmd("BMP export", ID_EXPORT_BMP)};
    static const std::vector<MenuNode> measurement = MeasurementMenu();
    static const std::vector<MenuNode> lines = {Cmd("Delete Line", ID_LINE_DELETE),
                                                Cmd("Modify", ID_LINE_MODIFY),
                                                Cmd("&Copy\tCtrl+C", ID_EDIT_COPY)};
    static const std::vector<MenuNode> texts = {Cmd("Delete Text", ID_TEXT_DELETE),
                                                Cmd("Modify", ID_TEXT_MODIFY),
                                                Cmd("&Copy\tCtrl+C", ID_EDIT_COPY)};
    static const std::vector<MenuNode> both = {Cmd("Delete Line/Text ", ID_DELETE_LINE_TEXT),
                                               Cmd("&Copy\tCtrl+C", ID_EDIT_COPY)};
    switch (kind) {
    case ContextMenuKind::SubImage: return subImage;
    case ContextMenuKind::Measurement: return measurement;
    case ContextMenuKind::Lines: return lines;
    case ContextMenuKind::Texts: return texts;
    case ContextMenuKind::LinesAndTexts: return both;
    // None and any value without a case give the empty list, so a caller can go through the result
    // without a null check.
    default: return none;
    }
}

// Compares exactly, so ".RSH" does not match ".rsh"; the extension has to arrive in lower case and
// with its dot.
bool ExtensionIs(const std::string& extension, const char* lowerCaseWithDot)
{
    return extension == lowerCaseWithDot;
}

MeasurementMenuState MeasurementMenuStates(const MeasurementMenuInput& in)
{
    MeasurementMenuState s;
    s.boldChecked = in.waveBold;
    // The file type picks the recorder commands. A ".rsh" file gets the Sarnex stimulation wave,
    // and the ADC waves unless it is an HX05 one; ".gsd" and ".dmn" get the HX02 stimulation wave
    // and the ADC waves, whatever hx05 says. For other extensions these three fields keep their
    // defaults.
    if (ExtensionIs(in.extension, ".rsh")) {
        s.stimSarnex = true;
        s.adcWave = !in.hx05;
    } else if (ExtensionIs(in.extension, ".gsd") || ExtensionIs(in.extension, ".dmn")) {
        s.adcWave = true;
        s.stimHx02 = true;
    }
    // Needs a current wave plus one of the two region conditions: regionOn without a current wave
    // gives false, while a current region wave is enough with regionOn off.
    s.roiPointsCsv = in.currentWave && (in.regionOn || in.currentWaveIsRegion);
    // Either a palette image or interpolation is enough to rule this export out.
    s.pixelNumCsv = !in.paletteImage && !in.interpolation;
    return s;
}

}  // namespace view
