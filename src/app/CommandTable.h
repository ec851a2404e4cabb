// Command ids of the main program, the main menu's structure and the
// functions a user toolbar can show (TOOLBAR_COMMANDS) with the default and
// user toolbar layouts. Widget-free: the windows build Qt menus and toolbars
// from these tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using CommandId = std::uint32_t;

// ---- framework commands ----
inline constexpr CommandId ID_FILE_NEW = 57600;
inline constexpr CommandId ID_FILE_OPEN = 57601;
inline constexpr CommandId ID_FILE_CLOSE = 57602;
inline constexpr CommandId ID_FILE_SAVE = 57603;
inline constexpr CommandId ID_FILE_SAVE_AS = 57604;
inline constexpr CommandId ID_FILE_PRINT_SETUP = 57606;
inline constexpr CommandId ID_FILE_PRINT = 57607;
inline constexpr CommandId ID_FILE_PRINT_PREVIEW = 57609;
// The four recent canvas files of the File menu (entries 1 to 4).
inline constexpr CommandId ID_FILE_MRU_FILE1 = 57616;
inline constexpr CommandId ID_FILE_MRU_FILE2 = 57617;
inline constexpr CommandId ID_FILE_MRU_FILE3 = 57618;
inline constexpr CommandId ID_FILE_MRU_FILE4 = 57619;
inline constexpr CommandId ID_EDIT_COPY = 57634;
inline constexpr CommandId ID_EDIT_PASTE = 57637;
inline constexpr CommandId ID_APP_ABOUT = 57664;
inline constexpr CommandId ID_APP_EXIT = 57665;
inline constexpr CommandId ID_HELP_FINDER = 57667;
inline constexpr CommandId ID_CONTEXT_HELP = 57669;
inline constexpr CommandId ID_HELP = 57670;
inline constexpr CommandId ID_DEFAULT_HELP = 57671;
inline constexpr CommandId ID_VIEW_TOOLBAR = 59392;
inline constexpr CommandId ID_VIEW_STATUS_BAR = 59393;

// ---- commands of the main program ----
inline constexpr CommandId ID_CANVAS_SIZE = 32771;
inline constexpr CommandId ID_EXTERNAL_ANALOG_WAVE = 32772;
inline constexpr CommandId ID_WAVE_DISPLAY_BY_POINT = 32773;
inline constexpr CommandId ID_DELETE_IMAGE = 32774;
inline constexpr CommandId ID_INFORMATION = 32775;
inline constexpr CommandId ID_TEXT_INSERT_MODE = 32778;
inline constexpr CommandId ID_CHANGE_WAVE_COLOR = 32783;
inline constexpr CommandId ID_GRID_ON_OFF = 32788;
inline constexpr CommandId ID_SHOW_3D_WINDOW = 32791;
inline constexpr CommandId ID_CHANGE_WAVE_SIZE = 32795;
inline constexpr CommandId ID_EXPORT_BMP = 32800;
inline constexpr CommandId ID_EXPORT_IMAGE_CSV = 32801;
inline constexpr CommandId ID_EXPORT_WAVE_CSV = 32802;
inline constexpr CommandId ID_SEND_TO_TILE_PANEL = 32803;
inline constexpr CommandId ID_AVERAGING = 32805;
inline constexpr CommandId ID_SHOW_STRIPE_WINDOW = 32806;
inline constexpr CommandId ID_COLOR_FILE_CHANGE = 32810;
inline constexpr CommandId ID_EXPORT_ANALOG_WAVE_CSV = 32811;
inline constexpr CommandId ID_SAVE_CANVAS_IMAGE = 32812;
inline constexpr CommandId ID_EXPORT_WAVE_CSV2 = 32919;
inline constexpr CommandId ID_EXPORT_ROI_POINTS_CSV = 32978;
inline constexpr CommandId ID_EXPORT_PIXEL_NUM_CSV = 33022;
inline constexpr CommandId ID_EXPORT_IMAGES_BY_FRAME = 33028;
inline constexpr CommandId ID_EXPORT_ADC_WAVE_CSV = 33056;
inline constexpr CommandId ID_IMPORT_ANALOG_WAVE_CSV = 33061;
inline constexpr CommandId ID_LINE_INSERT_MODE = 32816;
inline constexpr CommandId ID_SHOW_MERGE_WINDOW = 32817;
inline constexpr CommandId ID_SHOW_TIMING_MAP = 32819;
inline constexpr CommandId ID_DATA_ERASE_MODE = 32821;
inline constexpr CommandId ID_MEMORY_CONTROL = 32824;
inline constexpr CommandId ID_DELETE_WAVE = 32832;
inline constexpr CommandId ID_CANVAS_REDRAW = 32836;
inline constexpr CommandId ID_CANVAS_DATA_ALIGN = 32837;
inline constexpr CommandId ID_COLOR_TABLE_EDIT = 32839;
inline constexpr CommandId ID_IMAGE_ZOOM = 32842;
inline constexpr CommandId ID_FAT_WAVE_LINE = 32844;
inline constexpr CommandId ID_CHANGE_DATA_SIZE_TIME = 32845;
inline constexpr CommandId ID_REPLACE_FRAMES = 32857;
inline constexpr CommandId ID_TEXT_MODIFY = 32861;
inline constexpr CommandId ID_TEXT_DELETE = 32862;
inline constexpr CommandId ID_LINE_MODIFY = 32863;
inline constexpr CommandId ID_LINE_DELETE = 32864;
inline constexpr CommandId ID_SHOW_STATISTIC = 32872;
inline constexpr CommandId ID_APPLY_ALL_WAVE_POINT = 32876;
inline constexpr CommandId ID_DEFAULT_VIEW_SETUP = 32878;
inline constexpr CommandId ID_USER_SELECT = 32880;
inline constexpr CommandId ID_SHOW_WAVE_SIZE_FIX = 32882;
inline constexpr CommandId ID_MOVE_FAST = 32884;
inline constexpr CommandId ID_USER_SETUP_SAVE = 32887;
inline constexpr CommandId ID_REF_IMAGE_SUBSTITUTE = 32892;
inline constexpr CommandId ID_TOGETHER_BY_STEP = 32896;
inline constexpr CommandId ID_CANVAS_MAP = 32898;
inline constexpr CommandId ID_SHOW_ACTIVATION_MAP = 32901;
inline constexpr CommandId ID_DATA_FULL_MODE = 32904;
inline constexpr CommandId ID_REVERSE_DATA = 32905;
inline constexpr CommandId ID_SEPARATE_DATA_FILE = 32910;
inline constexpr CommandId ID_DELETE_LINE_TEXT = 32916;
inline constexpr CommandId ID_SHOW_ROI_WAVE_WINDOW = 32927;
inline constexpr CommandId ID_SHOW_CONDUCTION_VECTOR = 32930;
inline constexpr CommandId ID_BOLD_WAVE = 32937;
inline constexpr CommandId ID_COLOR_TABLE_EDIT2 = 32942;
inline constexpr CommandId ID_MOVIE_START = 32947;
inline constexpr CommandId ID_MOVIE_STOP = 32949;
inline constexpr CommandId ID_MOVIE_ALL_DATA = 32950;
inline constexpr CommandId ID_EXTRACT_BY_STEP = 32953;
inline constexpr CommandId ID_OFF_LINE_MODE = 32956;
inline constexpr CommandId ID_BINNING_2X2 = 32958;
inline constexpr CommandId ID_STIM_WAVE_SARNEX = 32961;
inline constexpr CommandId ID_ROTATE_DATA = 32962;
inline constexpr CommandId ID_SHOW_APD_SINGLE = 32965;
inline constexpr CommandId ID_BACK_IMAGE_SUBSTITUTE = 32980;
inline constexpr CommandId ID_ENG_MODE = 32982;
inline constexpr CommandId ID_WAVE_FFT = 32984;
inline constexpr CommandId ID_AUTOCORRELATION = 32987;  // no menu, toolbar or key
inline constexpr CommandId ID_IMPORT_BACK_BMP = 32997;
inline constexpr CommandId ID_SHOW_CORRELATION_MAP = 33007;
inline constexpr CommandId ID_EDIT_SAMPLING_TIME = 33010;
inline constexpr CommandId ID_SHOW_CELL_COUNT = 33013;
inline constexpr CommandId ID_SEND_TO_SPECIAL_USER = 33014;
inline constexpr CommandId ID_SHOW_APD_MULTI = 33016;
inline constexpr CommandId ID_MAXMIN_BY_STEP = 33018;
inline constexpr CommandId ID_EXTRACT_OVER_SD = 33020;
inline constexpr CommandId ID_APPLY_ALL_WAVE_POINT_OVERLAY = 33023;
inline constexpr CommandId ID_SHOW_DF_MAP = 33038;
inline constexpr CommandId ID_SOUND_ON_MOVIE = 33044;
inline constexpr CommandId ID_OVER_THRESHOLD_WAVE = 33045;
inline constexpr CommandId ID_REPLACE_PIXELS = 33047;
inline constexpr CommandId ID_EXTRACT_ROI = 33050;
inline constexpr CommandId ID_ACCEPT_SARNEX_DATA = 33052;
inline constexpr CommandId ID_CHECK_BACK_UNIFORMITY = 33053;
inline constexpr CommandId ID_EXTRACT_BY_INTENSITY = 33063;
inline constexpr CommandId ID_ADC_WAVE_DISPLAY = 33055;
inline constexpr CommandId ID_SHOW_SLOPE_MAP = 33058;
inline constexpr CommandId ID_TAB_PARAMETER = 33067;
inline constexpr CommandId ID_PLOQ = 33068;
inline constexpr CommandId ID_STIM_WAVE_HX02 = 33070;
inline constexpr CommandId ID_ACCEPT_HX02_DATA = 33073;
inline constexpr CommandId ID_ANALOG_WAVE_FFT = 33075;
inline constexpr CommandId ID_SHOW_PHASE_MAP = 33077;
inline constexpr CommandId ID_ACCEPT_HX05_DATA = 33079;
inline constexpr CommandId ID_SHOW_TRISE_MAP = 33081;
inline constexpr CommandId ID_SHOW_TIME_CONST = 33083;  // no menu, toolbar or key

// ---- toolbar ----

// One function a user toolbar can show.
struct ToolbarCommand {
    CommandId id;
    const char* name;      // as listed in the toolbar dialog
    bool checkStyle;       // stays pressed while its command is checked
    bool separatorBefore;  // in a user toolbar
};

inline constexpr int kToolbarCommandCount = 61;
extern const std::array<ToolbarCommand, kToolbarCommandCount> TOOLBAR_COMMANDS;

// Position of a command in TOOLBAR_COMMANDS, -1 when it has no button.
int ToolbarCommandIndex(CommandId id);

// The status-bar prompt of a command with a help line of its own (shown while
// its menu item or button is under the pointer); nullptr for the others,
// whose buttons show their TOOLBAR_COMMANDS name there.
const char* CommandPrompt(CommandId id);
// The tool tip of a button with a tip of its own; nullptr for the others,
// whose tip is their TOOLBAR_COMMANDS name.
const char* CommandTip(CommandId id);

// The items of a toolbar in order: a separator, or the button of entry
// `command` of TOOLBAR_COMMANDS. `wrapAfter` is the item after which the
// toolbar breaks into a second row (-1: one row).
struct ToolbarItem {
    bool separator = false;
    int command = -1;
    bool operator==(const ToolbarItem&) const = default;
};
struct ToolbarLayout {
    std::vector<ToolbarItem> items;
    int wrapAfter = -1;
};

// The item after which both toolbars break (the button of command 32927 in
// the default toolbar).
inline constexpr int kToolbarWrapItem = 39;

// The default toolbar: all 61 buttons, plain, with 20 separators (before
// positions 4, 5, 7, 9, 14, 16, 17, 20, 29, 32, 33, 34, 35, 41, 43, 44, 50,
// 54, 55, 59); breaks after item 39.
ToolbarLayout DefaultToolbarLayout();

// A user toolbar: for each entry whose flag is non-zero its separator (when
// it has one) and its button; entries with flag 0 add nothing. Breaks after
// item 39 when more than 39 items were added.
ToolbarLayout UserToolbarLayout(const std::array<int, kToolbarCommandCount>& showFlags);

// ---- main menu ----

// A menu entry: a popup (children), a command, or a separator.
struct MenuNode {
    std::string text;  // "\t" separates the shortcut text
    CommandId id = 0;
    bool separator = false;
    std::vector<MenuNode> children;
    bool IsPopup() const { return !children.empty(); }
};

// The top-level popups of the main menu, in order.
const std::vector<MenuNode>& MainMenu();

// The first item of the main menu that runs `id`; null when there is none.
const MenuNode* FindMenuCommand(CommandId id);

// The menu text of a command in the main menu (without the part after a
// tab), empty when the main menu does not carry it.
std::string MenuTextOf(CommandId id);
