/*
 * Holds the fixed data behind toolbars and menus and answers lookups on it by command id. The
 * toolbar side works by position: a row number in TOOLBAR_COMMANDS is what ToolbarCommandIndex
 * returns, what layout items carry and what the user's show flags are indexed by. The menu side is
 * a tree built on first use and then shared, and the menu lookups search it depth first. The two
 * sides meet only in the command ids, and some ids occur on one side alone. Nothing here changes
 * after it is built, so calls may come in any order.
 */
#include "app/CommandTable.h"

#include <algorithm>

// The order of the rows is part of the data. Show flags passed to UserToolbarLayout and the
// numbers in kSeparatorsBefore both refer to rows by position, counted from 0, so ID_FILE_PRINT is
// 4 and ID_CONTEXT_HELP is 60. Inserting, removing or moving a row shifts the meaning of both for
// the rows behind it, and they have to be changed along with it. The texts are data as well and
// are kept as they are spelled here.
const std::array<ToolbarCommand, kToolbarCommandCount> TOOLBAR_COMMANDS = {{
    {ID_FILE_NEW, "File-New", false, false},
    {ID_FILE_OPEN, "File-Open", false, false},
    {ID_FILE_SAVE, "File-Save", false, false},
    {ID_SAVE_CANVAS_IMAGE, "File-Canvas Image Save As..", false, false},
    {ID_FILE_PRINT, "File-Print", false, true},
    {ID_USER_SELECT, "File-User Select", false, true},
    {ID_USER_SETUP_SAVE, "File-Save User's Setup", false, false},
    {ID_EDIT_COPY, "Edit-Copy", false, true},
    {ID_EDIT_PASTE, "Edit-Paste", false, false},
    {ID_CANVAS_SIZE, "Canvas-Size Setting", false, true},
    {ID_GRID_ON_OFF, "Canvas-Grid On/Off", true, false},
    {ID_CANVAS_MAP, "Canvas-Display Canvas Map", true, false},
    {ID_CANVAS_DATA_ALIGN, "Canvas-data Alignment", false, false},
    {ID_CANVAS_REDRAW, "Canvas-Redraw", false, false},
    {ID_TEXT_INSERT_MODE, "Mode-Text Insert Mode", true, true},
    {ID_LINE_INSERT_MODE, "Mode-Line Insert Mode", true, false},
    {ID_DATA_ERASE_MODE, "Mode-Data Erase", true, true},
    {ID_MOVIE_START, "Movie-Start", false, true},
    {ID_MOVIE_STOP, "Movie-Stop", false, false},
    {ID_MOVIE_ALL_DATA, "Movie-All data On/Off", true, false},
    {ID_SHOW_3D_WINDOW, "Analyze-Show 3D Image", false, true},
    {ID_SHOW_STRIPE_WINDOW, "Analyze-Show Stripe Image", false, false},
    {ID_SHOW_MERGE_WINDOW, "Analyze-Show Data Merge", false, false},
    {ID_SHOW_TIMING_MAP, "Analyze-Show Timing Map", false, false},
    {ID_SHOW_ACTIVATION_MAP, "Analyze-Show Activation Map", false, false},
    {ID_SHOW_WAVE_SIZE_FIX, "Analyze-Wave Size Fix", false, false},
    {ID_SHOW_CONDUCTION_VECTOR, "Analyze-Show Conduction velocity vector", false, false},
    {ID_SHOW_APD_SINGLE, "Analyze-Show APD for single", false, false},
    {ID_SHOW_APD_MULTI, "Analyze-Show APD for multi", false, false},
    {ID_SHOW_STATISTIC, "Analyze-Show Statistic", false, true},
    {ID_SHOW_ROI_WAVE_WINDOW, "Analyze-Show wave of ROI/Line", false, false},
    {ID_SHOW_CORRELATION_MAP, "Analyze-Show Correlation Map", false, false},
    {ID_SEND_TO_TILE_PANEL, "Send-Tovrelle(Titled Image)", false, true},
    {ID_IMAGE_ZOOM, "Image-Image Zoom", false, true},
    {ID_EXTERNAL_ANALOG_WAVE, "Wave-Analog wave display", false, false},
    {ID_WAVE_DISPLAY_BY_POINT, "Wave-Wave Display by Point", false, false},
    {ID_APPLY_ALL_WAVE_POINT, "Wave-Apply all for wave point", false, false},
    {ID_CHANGE_WAVE_SIZE, "Wave-Change Wave Size", false, false},
    {ID_CHANGE_WAVE_COLOR, "Wave-Change Wave Color", false, false},
    {ID_BOLD_WAVE, "Wave-Bold type On/Off", true, false},
    {ID_DELETE_WAVE, "Wave-Delete Wave", false, false},
    {ID_REVERSE_DATA, "Reverse of Data", false, true},
    {ID_ROTATE_DATA, "Rotation of Data", false, false},
    {ID_WAVE_FFT, "Frequency Analyze by FFT", false, true},
    {ID_CHANGE_DATA_SIZE_TIME, "Change data size&time", false, true},
    {ID_REPLACE_FRAMES, "Replace frames width surrounding frames ", false, false},
    {ID_REF_IMAGE_SUBSTITUTE, "Reference Image Substitute ", false, false},
    {ID_TOGETHER_BY_STEP, "Compression-Together by step num", false, false},
    {ID_EXTRACT_BY_STEP, "Compression-Extract by step num", false, false},
    {ID_BINNING_2X2, "Binnig 2x2 pixels", false, false},
    {ID_EXPORT_BMP, "Export-BMP file of Image", false, true},
    {ID_EXPORT_IMAGE_CSV, "Exoprt-CSV file of Image data", false, false},
    {ID_EXPORT_WAVE_CSV, "Export-CSV file of Wave data", false, false},
    {ID_EXPORT_ANALOG_WAVE_CSV, "Export-CSV file of Analog Wave data", false, false},
    {ID_INFORMATION, "Info-Header Information", false, true},
    {ID_TEXT_MODIFY, "Text-Change Text Property", false, true},
    {ID_TEXT_DELETE, "Text-Delete Text", false, false},
    {ID_LINE_MODIFY, "Line-Change Line Property", false, false},
    {ID_LINE_DELETE, "Line-Delete Line", false, false},
    {ID_APP_ABOUT, "Version-Information", false, true},
    {ID_CONTEXT_HELP, "Help", true, false},
}};

// Searches the rows from the front and gives the position of the first one with this id, the same
// number that layout items and show flags use. ID_EDIT_COPY, for example, gives 7.
int ToolbarCommandIndex(CommandId id)
{
    for (int k = 0; k < kToolbarCommandCount; ++k)
        if (TOOLBAR_COMMANDS[std::size_t(k)].id == id)
            return k;
    // Reached for commands that are only in the menus, such as ID_FILE_SAVE_AS. Separators in a
    // layout carry -1 too, so a caller must test for it before using the result as an index into
    // TOOLBAR_COMMANDS.
    return -1;
}

// Gives a prompt of its own to the few commands listed here and null to the rest, so callers need
// a null check. The list is independent of the toolbar: ID_SHOW_DF_MAP has a prompt but no toolbar
// row.
const char* CommandPrompt(CommandId id)
{
    // The result points at string literals, which live as long as the program, so callers may keep
    // the pointer and must not free it.
    static constexpr struct {
        CommandId id;
        const char* prompt;
    } kPrompts[] = {
        {ID_EXPORT_WAVE_CSV, "Export CSV file of wave data"},
        {ID_EXPORT_IMAGE_CSV, "Export CSV file of Img data"},
        {ID_EXPORT_ANALOG_WAVE_CSV, "Export CSV file of analog wave data"},
        {ID_EXPORT_ROI_POINTS_CSV, "Export csv file of all region/ROI points"},
        {ID_SHOW_DF_MAP, "Show Dominant Frequency Map"},
        {ID_SHOW_CORRELATION_MAP, "show correlation map"},
        {ID_SHOW_CONDUCTION_VECTOR, "show conduction velocity vector"},
    };
    for (const auto& p : kPrompts)
        if (p.id == id)
            return p.prompt;
    return nullptr;
}

// Only the FFT command has a tip that differs from its other texts: its toolbar row says
// "Frequency Analyze by FFT" and its menu item "Wave FFT". Null means that there is no special
// tip.
const char* CommandTip(CommandId id)
{
    return id == ID_WAVE_FFT ? "Frequency analysis by FFT" : nullptr;
}

// Lays out every toolbar row in table order, with separators taken from a list of its own and not
// from the rows' separatorBefore flags. The result is the same on each call and has 20 items more
// than there are commands.
ToolbarLayout DefaultToolbarLayout()
{
    // Row numbers that get a separator in front. They match the flagged rows except for 34 and 35
    // (ID_EXTERNAL_ANALOG_WAVE and ID_WAVE_DISPLAY_BY_POINT), which are separated here but not in
    // UserToolbarLayout. A change to the grouping therefore has to be made in both places.
    static constexpr int kSeparatorsBefore[] = {4,  5,  7,  9,  14, 16, 17, 20, 29, 32,
                                                33, 34, 35, 41, 43, 44, 50, 54, 55, 59};
    ToolbarLayout layout;
    for (int j = 0; j < kToolbarCommandCount; ++j) {
        // Separators take up item positions, so item and row numbers drift apart: rows 0 to 3 are
        // items 0 to 3, the separator before row 4 is item 4, and row 4 itself is item 5.
        if (std::find(std::begin(kSeparatorsBefore), std::end(kSeparatorsBefore), j) !=
            std::end(kSeparatorsBefore))
            layout.items.push_back({true, -1});
        layout.items.push_back({false, j});
    }
    // Set without a size check, unlike in UserToolbarLayout, because the number of items here does
    // not depend on the user.
    layout.wrapAfter = kToolbarWrapItem;
    return layout;
}

// Lays out only the rows whose show flag is not zero, keeping table order. With all flags set it
// comes out two items shorter than the default layout, as rows 34 and 35 get no separator. With no
// flag set the layout is empty.
ToolbarLayout UserToolbarLayout(const std::array<int, kToolbarCommandCount>& showFlags)
{
    ToolbarLayout layout;
    for (int j = 0; j < kToolbarCommandCount; ++j) {
        // Skipping comes before the separator test, so a hidden command takes its separator with
        // it and no two separators end up side by side. The price is that groups can merge: with
        // only rows 3 and 6 shown there is no separator between them, since those belonged to the
        // hidden rows 4 and 5.
        if (showFlags[std::size_t(j)] == 0)
            continue;
        // Nothing checks whether an item came before, so the layout starts with a separator when
        // the first shown row is a flagged one.
        if (TOOLBAR_COMMANDS[std::size_t(j)].separatorBefore)
            layout.items.push_back({true, -1});
        layout.items.push_back({false, j});
    }
    // The count includes separators. A layout with exactly kToolbarWrapItem items or fewer keeps
    // the wrapAfter that ToolbarLayout starts with. The cast keeps the comparison between signed
    // numbers.
    if (int(layout.items.size()) > kToolbarWrapItem)
        layout.wrapAfter = kToolbarWrapItem;
    return layout;
}

namespace {

// A leaf of the menu tree: it has an id and no children, which is what FindIn looks for.
MenuNode Cmd(const char* text, CommandId id)
{
    return MenuNode{text, id, false, {}};
}
// Carries id 0 like a popup, so code that walks the tree has to test the separator flag and not
// the id.
MenuNode Sep()
{
    return MenuNode{"", 0, true, {}};
}
// Takes the children by value and moves them into the node, so the subtree is handed over without
// another copy at this step.
MenuNode Popup(const char* text, std::vector<MenuNode> children)
{
    return MenuNode{text, 0, false, std::move(children)};
}

std::vector<MenuNode> BuildMainMenu()
{
    // In these texts a tab divides the label from the shortcut shown beside it, "&" marks the
    // mnemonic letter and "&&" stands for a plain ampersand. MenuTextOf relies on the tab, so a
    // label must not contain one for other reasons. An id may occur more than once; lookups by id
    // then give the earliest item, which makes the order of the popups matter. The four recent
    // file items share one text and differ only by id.
    return {
        Popup("File(&F)",
              {
                  Cmd("&New\tCtrl+N", ID_FILE_NEW),
                  Cmd("&Open...\tCtrl+O", ID_FILE_OPEN),
                  Cmd("&Save\tCtrl+S", ID_FILE_SAVE),
                  Cmd("Save &As...", ID_FILE_SAVE_AS),
                  Cmd("Canvas Image Save As..", ID_SAVE_CANVAS_IMAGE),
                  Sep(),
                  Cmd("&Print...\tCtrl+P", ID_FILE_PRINT),
                  Cmd("Print Pre&view", ID_FILE_PRINT_PREVIEW),
                  Cmd("P&rint Setup...", ID_FILE_PRINT_SETUP),
                  Sep(),
                  Cmd("User Select", ID_USER_SELECT),
                  Cmd("User Setup Save", ID_USER_SETUP_SAVE),
                  Sep(),
                  Cmd("Accept data from Sarnex exp", ID_ACCEPT_SARNEX_DATA),
                  Cmd("Accept data from HX02 Exp", ID_ACCEPT_HX02_DATA),
                  Cmd("Accept data from HX05 Exp", ID_ACCEPT_HX05_DATA),
                  Sep(),
                  Cmd("Recent File", ID_FILE_MRU_FILE1),
                  Cmd("Recent File", ID_FILE_MRU_FILE2),
                  Cmd("Recent File", ID_FILE_MRU_FILE3),
                  Cmd("Recent File", ID_FILE_MRU_FILE4),
                  Sep(),
                  Cmd("E&xit", ID_APP_EXIT),
              }),
        Popup(
            "&Edit",
            {
                Cmd("&Copy\tCtrl+C", ID_EDIT_COPY),
                Cmd("&Paste\tCtrl+V", ID_EDIT_PASTE),
                Sep(),
                Popup("Text", {Cmd("Modify", ID_TEXT_MODIFY), Cmd("Delete Text", ID_TEXT_DELETE)}),
                Popup("Line", {Cmd("Modify", ID_LINE_MODIFY), Cmd("Delete Line", ID_LINE_DELETE)}),
                Cmd("Delete Line/Text ", ID_DELETE_LINE_TEXT),
                Sep(),
                Cmd("Text Insert Mode", ID_TEXT_INSERT_MODE),
                Cmd("Line Insert Mode", ID_LINE_INSERT_MODE),
                Cmd("Data Erase Mode", ID_DATA_ERASE_MODE),
            }),
        Popup("View(&V)",
              {
                  Cmd("&Toolbar", ID_VIEW_TOOLBAR),
                  Cmd("&Status Bar", ID_VIEW_STATUS_BAR),
                  Sep(),
                  Cmd("Canvas Size", ID_CANVAS_SIZE),
                  Cmd("Grid On/Off", ID_GRID_ON_OFF),
                  Cmd("Canvas Map", ID_CANVAS_MAP),
                  Cmd("Canvas Data Align", ID_CANVAS_DATA_ALIGN),
                  Cmd("Canvas Redraw", ID_CANVAS_REDRAW),
                  Cmd("hide wave in point moving", ID_MOVE_FAST),
                  Sep(),
                  Cmd("Image Zoom", ID_IMAGE_ZOOM),
                  Cmd("Wave Display by Point", ID_WAVE_DISPLAY_BY_POINT),
                  Cmd("External Analog Wave Display", ID_EXTERNAL_ANALOG_WAVE),
                  Cmd("Apply All for Wave Point", ID_APPLY_ALL_WAVE_POINT),
                  Cmd("Apply all for wave point && overlay ", ID_APPLY_ALL_WAVE_POINT_OVERLAY),
                  Cmd("Exciting pixel num wave chart Display", ID_OVER_THRESHOLD_WAVE),
                  Cmd("Change Wave size", ID_CHANGE_WAVE_SIZE),
                  Cmd("Change Wave color", ID_CHANGE_WAVE_COLOR),
                  Cmd("Bold Wave", ID_BOLD_WAVE),
                  Cmd("Fat Wave Line", ID_FAT_WAVE_LINE),
                  Cmd("Delete Wave", ID_DELETE_WAVE),
                  Sep(),
                  Cmd("Movie Start", ID_MOVIE_START),
                  Cmd("Movie Stop", ID_MOVIE_STOP),
                  Cmd("Movie All data", ID_MOVIE_ALL_DATA),
                  Cmd("Sound function ( on movie )", ID_SOUND_ON_MOVIE),
                  Sep(),
                  Cmd("Default View setup", ID_DEFAULT_VIEW_SETUP),
              }),
        Popup("Analyze(&A)",
              {
                  Cmd("Display Window for 3D", ID_SHOW_3D_WINDOW),
                  Cmd("Display Window for Stripe", ID_SHOW_STRIPE_WINDOW),
                  Cmd("Display Window for Merge", ID_SHOW_MERGE_WINDOW),
                  Cmd("Display Window for Timing Map", ID_SHOW_TIMING_MAP),
                  Cmd("Display Window for Activation Map", ID_SHOW_ACTIVATION_MAP),
                  Cmd("Diaplay Window for wave size fix", ID_SHOW_WAVE_SIZE_FIX),
                  Cmd("Display Window for Conduction Velocity Vector", ID_SHOW_CONDUCTION_VECTOR),
                  Cmd("Display Window for APD ( single heart beat )", ID_SHOW_APD_SINGLE),
                  Cmd("Display Window for APD ( multi heart beat )", ID_SHOW_APD_MULTI),
                  Cmd("Display Window for TRise Map", ID_SHOW_TRISE_MAP),
                  Cmd("Display Window for Slope Map", ID_SHOW_SLOPE_MAP),
                  Sep(),
                  Cmd("Display Window for Statistic", ID_SHOW_STATISTIC),
                  Cmd("Display Window for Wave of ROI/Line", ID_SHOW_ROI_WAVE_WINDOW),
                  Cmd("Display Window for Correlation Map", ID_SHOW_CORRELATION_MAP),
                  Cmd("Display Window for Dominant Frequency Map of FFT", ID_SHOW_DF_MAP),
                  Cmd("Display Window for Phase Map using Hilbert transform", ID_SHOW_PHASE_MAP),
                  Cmd("Display Window for Cell Count", ID_SHOW_CELL_COUNT),
                  Cmd("Wave FFT", ID_WAVE_FFT),
                  Cmd("Wave FFT for external analog data ", ID_ANALOG_WAVE_FFT),
              }),
        // Three cardiac analyses of "Analyze(&A)" again, on the same commands;
        // the dominant-frequency item has its own text here.
        Popup("Cardio(&C)",
              {
                  Cmd("Display Window for Conduction Velocity Vector", ID_SHOW_CONDUCTION_VECTOR),
                  Cmd("Diaplay Window for Dominant Frequency Map of FFT", ID_SHOW_DF_MAP),
                  Cmd("Display Window for Phase Map using Hilbert transform", ID_SHOW_PHASE_MAP),
              }),
        Popup("Utility(&U)",
              {
                  Cmd("Imformation", ID_INFORMATION),
                  Cmd("Edit sampling time", ID_EDIT_SAMPLING_TIME),
                  Cmd("BMP import as background image", ID_IMPORT_BACK_BMP),
                  Sep(),
                  Cmd("Reversing of data", ID_REVERSE_DATA),
                  Cmd("Rotation of data", ID_ROTATE_DATA),
                  Cmd("Binning 2x2 pixels", ID_BINNING_2X2),
                  Cmd("Change data size and time", ID_CHANGE_DATA_SIZE_TIME),
                  Cmd("Replace frames with surrounding frames", ID_REPLACE_FRAMES),
                  Cmd("Replace pixels with surrounding pixels", ID_REPLACE_PIXELS),
                  Cmd("Ref Image Substitute", ID_REF_IMAGE_SUBSTITUTE),
                  Cmd("Back Image Substitute", ID_BACK_IMAGE_SUBSTITUTE),
                  Cmd("Check the uniformity of brightness of back image", ID_CHECK_BACK_UNIFORMITY),
                  Cmd("Separate data file", ID_SEPARATE_DATA_FILE),
                  Cmd("Together by step num", ID_TOGETHER_BY_STEP),
                  Cmd("Extraction by step num", ID_EXTRACT_BY_STEP),
                  Cmd("MaxMin by step num", ID_MAXMIN_BY_STEP),
                  Cmd("Extract over SD", ID_EXTRACT_OVER_SD),
                  Cmd("Extract ROI", ID_EXTRACT_ROI),
                  Cmd("Extract by Intensity", ID_EXTRACT_BY_INTENSITY),
                  Cmd("Averaging", ID_AVERAGING),
                  Sep(),
                  Cmd("BMP export", ID_EXPORT_BMP),
                  Cmd("Image csv export", ID_EXPORT_IMAGE_CSV),
                  Cmd("Wave csv export", ID_EXPORT_WAVE_CSV),
                  Cmd("Analog Wave csv export", ID_EXPORT_ANALOG_WAVE_CSV),
                  Cmd("Image export by specifying frame No.", ID_EXPORT_IMAGES_BY_FRAME),
                  Cmd("ADC Wave csv export", ID_EXPORT_ADC_WAVE_CSV),
                  Cmd("Region / ROI points csv export", ID_EXPORT_ROI_POINTS_CSV),
                  Cmd("Effective pixel num csv export", ID_EXPORT_PIXEL_NUM_CSV),
                  Cmd("Analog Wave csv import( new data create) ", ID_IMPORT_ANALOG_WAVE_CSV),
                  Sep(),
                  Cmd("Send Tovrelle( Titled images)", ID_SEND_TO_TILE_PANEL),
                  Cmd("Send to special user", ID_SEND_TO_SPECIAL_USER),
                  Sep(),
                  Cmd("Color Table Edit", ID_COLOR_TABLE_EDIT),
                  Cmd("Color Table Edit 2", ID_COLOR_TABLE_EDIT2),
                  Cmd("Color File Change", ID_COLOR_FILE_CHANGE),
                  Sep(),
                  Cmd("Memory Control", ID_MEMORY_CONTROL),
                  Cmd("Data full mode", ID_DATA_FULL_MODE),
                  Cmd("Off Line Mode (Next Start...)", ID_OFF_LINE_MODE),
                  Cmd("Non-Japanese OS  (Next Start...)", ID_ENG_MODE),
                  Cmd("Setting parameter for tab control(Next Start...)", ID_TAB_PARAMETER),
                  Sep(),
                  Cmd("PLOQ", ID_PLOQ),
              }),
        Popup("&Help",
              {
                  Cmd("&Help Topics", ID_HELP_FINDER),
                  Sep(),
                  Cmd("Falvora Information(&A)...", ID_APP_ABOUT),
              }),
    };
}

// Depth-first search in menu order, returning the first match. ID_SHOW_DF_MAP is in both
// "Analyze(&A)" and "Cardio(&C)", and the result is the item of "Analyze(&A)", with that menu's
// wording. The pointer leads into the given vector and is valid only as long as that is unchanged.
const MenuNode* FindIn(const std::vector<MenuNode>& nodes, CommandId id)
{
    for (const MenuNode& n : nodes) {
        // Separators and popups are built with id 0, so without the first two tests a search for 0
        // would return one of them as if it were a command.
        if (!n.separator && !n.IsPopup() && n.id == id)
            return &n;
        // Runs for leaves as well; their list of children is empty, so the call returns null at
        // once and the loop goes on to the next sibling.
        if (const MenuNode* found = FindIn(n.children, id))
            return found;
    }
    return nullptr;
}

}  // namespace

const std::vector<MenuNode>& MainMenu()
{
    // Built on the first call and kept until the program ends. Callers get a reference to this one
    // tree, and being const it keeps the node pointers handed out by FindMenuCommand valid.
    static const std::vector<MenuNode> menu = BuildMainMenu();
    return menu;
}

// Null when no menu holds the command, as for ID_CONTEXT_HELP, which is only on the toolbar. The
// node belongs to the shared menu and must not be deleted.
const MenuNode* FindMenuCommand(CommandId id)
{
    return FindIn(MainMenu(), id);
}

// Gives the label without its shortcut, or an empty string when the command is in no menu. For a
// command with several items the label is that of the first one.
std::string MenuTextOf(CommandId id)
{
    const MenuNode* n = FindMenuCommand(id);
    if (!n)
        return {};
    // "&New\tCtrl+N" has its tab at position 4 and gives "&New". Without a tab, find returns npos
    // and substr takes the whole text. Mnemonic marks and trailing blanks stay in, so a caller
    // that shows the label outside a menu has to deal with the "&" itself.
    return n->text.substr(0, n->text.find('\t'));
}
