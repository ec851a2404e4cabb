// The private window messages of the main program: one value per name, each
// addressed to one receiver class. Several values are used twice, for
// different receivers; a receiver handles only its own. A message is either
// sent (the sender waits until the receiver has handled it) or posted (queued,
// handled after the sender's own handler has returned); the table below says
// which, and MessageHub.h delivers them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Numbers the notices that the program's windows exchange and describes each one again as a row of
// a compile-time table. A window picks a constant and the receiver branches on the number, while
// the row records both ends and the kind of delivery. Most rows run from a dialog to CTarqoView;
// nested dialogs report to the dialog above them, which has a closing message of its own. Because
// five numbers occur twice, a row is identified by number and receiver together. A constant and
// its row have to be changed as a pair.
inline constexpr std::uint32_t WM_3D_VIEW_CLOSED = 0x464;
inline constexpr std::uint32_t WM_DF_MAP_CLOSED = 0x46C;
// CCanvasDocument::New also passes this value, and then WM_ACQUIS_AUTO_CLOSED, to the window set
// to name the window to destroy. The number therefore serves as a key for a window as well as a
// notice from it.
inline constexpr std::uint32_t WM_ACQUIS_CLOSED = 0x46E;
inline constexpr std::uint32_t WM_CANVAS_MAP_CLOSED = 0x475;
inline constexpr std::uint32_t WM_EXPORT_IMG_BY_FRAME = 0x476;
inline constexpr std::uint32_t WM_ACQUIS_AUTO_CLOSED = 0x478;
// Goes to CDlgAcquis, not to the view. Both monitor messages are sent, so CDlgAcquis has dealt
// with a change before the monitor's code continues.
inline constexpr std::uint32_t WM_ROI_MONITOR_CLOSED = 0x4BC;
inline constexpr std::uint32_t WM_ROI_MONITOR_CHANGED = 0x4BD;
// The stripe windows form a chain: CDlgStripeWave reports to CDlgStripeMapGL, that one to
// CDlgStripeMain, and only CDlgStripeMain to CTarqoView. This last step is posted; the inner steps
// are sent.
inline constexpr std::uint32_t WM_STRIPE_MAIN_CLOSED = 0x4C8;
inline constexpr std::uint32_t WM_STRIPE_WAVE_CLOSED = 0x4C9;
inline constexpr std::uint32_t WM_STRIPE_MAP_CLOSED = 0x4CA;
inline constexpr std::uint32_t WM_STRIPE_POINT_MOVED = 0x4CB;
inline constexpr std::uint32_t WM_STRIPE_MAP_ACTIVATED = 0x4CC;
inline constexpr std::uint32_t WM_STRIPE_REDRAW_ALL = 0x4CD;
inline constexpr std::uint32_t WM_TIME_MAP_CLOSED = 0x4D4;
// Posted to CTarqoView by CDlgActivationMap, which is itself the receiver of the closing messages
// of its graph and pixel-number dialogs.
inline constexpr std::uint32_t WM_ACTIVATION_MAP_CLOSED = 0x4D5;
// Shares 0x4D6 with WM_ACTIVATION_GRAPH_CLOSED. CTarqoView receives this one and CDlgActivationMap
// the other, so neither class may start handling the other's message without a new number.
inline constexpr std::uint32_t WM_WAVE_SIZE_FIX_CLOSED = 0x4D6;
inline constexpr std::uint32_t WM_ACTIVATION_GRAPH_CLOSED = 0x4D6;
inline constexpr std::uint32_t WM_ACTIVATION_PIXNUM_CLOSED = 0x4D7;
// CDlgAveraging posts this to itself, so the refresh runs after the handler that asked for it has
// returned. Its number, 0x4D7, means WM_ACTIVATION_PIXNUM_CLOSED to CDlgActivationMap.
inline constexpr std::uint32_t WM_AVERAGING_REFRESH = 0x4D7;
// Sent, so the view has finished applying before the dialog goes on, whereas the closing message
// of the same dialog is posted and handled later.
inline constexpr std::uint32_t WM_WAVE_OF_ROI_APPLY = 0x4DA;
inline constexpr std::uint32_t WM_WAVE_OF_ROI_CLOSED = 0x4DB;
inline constexpr std::uint32_t WM_MERGE_EXIT = 0x4FA;
// Posted like WM_MERGE_EXIT: the view reacts only after the dialog's handler has returned, so the
// dialog cannot count on the new parameters being in effect on its next line.
inline constexpr std::uint32_t WM_MERGE_PARAMS_CHANGED = 0x4FB;
inline constexpr std::uint32_t WM_DUAL_PROC_CHANGED = 0x52C;
// Ends at CDlgCorrelOfWave, which tells CTarqoView of its own closing with
// WM_CORREL_OF_WAVE_CLOSED.
inline constexpr std::uint32_t WM_CORREL_MAP_CLOSED = 0x54A;
inline constexpr std::uint32_t WM_REPLACE_PIX_CLOSED = 0x57C;
inline constexpr std::uint32_t WM_REPLACE_PIX_DATA_ADDED = 0x57D;
// The three messages of CDlgAnaDetail are all posted, while the similar set of CDlgControlOption
// is sent, and to CControlView. Code moved from one dialog to the other meets a different order of
// events.
inline constexpr std::uint32_t WM_ANALOG_DETAIL_CLOSED = 0x5F5;
inline constexpr std::uint32_t WM_ANALOG_DETAIL_CHANGED = 0x5F6;
inline constexpr std::uint32_t WM_ANALOG_DETAIL_APPLY_ALL = 0x5F7;
inline constexpr std::uint32_t WM_FFT_DATA_CHANGED = 0x5FC;
inline constexpr std::uint32_t WM_FFT_CLOSED = 0x5FD;
inline constexpr std::uint32_t WM_COLOR_TABLE_EDIT_CLOSED = 0x603;
inline constexpr std::uint32_t WM_COLOR_TABLE_APPLIED = 0x604;
// Belongs to CDlgColorEdit_2dim, a different window from CDlgColorTbl, which sends the two
// messages before it; the view can tell from the number which editor has closed.
inline constexpr std::uint32_t WM_COLOR_TABLE_EDIT2_CLOSED = 0x605;
inline constexpr std::uint32_t WM_ACQ_HISTOGRAM_APPLY = 0x606;
// Shares 0x607 with WM_ACQ_HISTOGRAM_CLOSED, and here even the delivery differs: sent to
// CTarqoView, but posted to CDlgAcquis. Delivery cannot be derived from the number alone.
inline constexpr std::uint32_t WM_AUTOCORRELATION_CLOSED = 0x607;
inline constexpr std::uint32_t WM_ACQ_HISTOGRAM_CLOSED = 0x607;
inline constexpr std::uint32_t WM_PLOQ_CLOSED = 0x642;
// The run 0x651 to 0x655 carries commands from the control window CDlgPeekTimeVectorCtrl to
// CDlgPeekTimeVector. All five are sent, so each command is complete before the control window
// continues.
inline constexpr std::uint32_t WM_VECTOR_PARAM_CHANGED = 0x651;
inline constexpr std::uint32_t WM_VECTOR_ZOOM_CHANGED = 0x652;
inline constexpr std::uint32_t WM_VECTOR_EXPORT_CSV = 0x653;
inline constexpr std::uint32_t WM_VECTOR_EXPORT_BMP = 0x654;
// Reaches CDlgPeekTimeVector only. CTarqoView learns of that window's closing from a separate
// message, WM_PEAK_TIME_VECTOR_CLOSED.
inline constexpr std::uint32_t WM_VECTOR_CLOSE = 0x655;
inline constexpr std::uint32_t WM_SLOPE_MAP_CLOSED = 0x661;
inline constexpr std::uint32_t WM_SPECIAL_PREVIEW_CLOSED = 0x6C3;
inline constexpr std::uint32_t WM_DEFAULT_VIEW_SETUP_DONE = 0x6C5;
// Posted to CDlgAPD, while the manual and histogram dialogs of the same receiver send theirs.
// CDlgAPD can thus be called in the middle of those two dialogs' code, but not in the middle of
// the map's.
inline constexpr std::uint32_t WM_APD_MAP_CLOSED = 0x6E9;
inline constexpr std::uint32_t WM_APD_MANUAL_CLOSED = 0x6EB;
inline constexpr std::uint32_t WM_APD_MANUAL_APPLY = 0x6EC;
inline constexpr std::uint32_t WM_APD_HISTOGRAM_CLOSED = 0x6ED;
inline constexpr std::uint32_t WM_APD_CLOSED = 0x705;
inline constexpr std::uint32_t WM_APD2_CLOSED = 0x709;
// Its row has an empty receiver, so no window class is listed as handling 0x70A, unlike
// WM_APD_MAP_CLOSED, which goes to CDlgAPD.
inline constexpr std::uint32_t WM_APD2_MAP_CLOSED = 0x70A;
inline constexpr std::uint32_t WM_TRISE_MAP_CLOSED = 0x70B;
inline constexpr std::uint32_t WM_PHASE_MAP_CLOSED = 0x714;
// Shares 0x721 with WM_CONTROL_OPTION_CHANGED; this one is for CTarqoView, the other for
// CControlView.
inline constexpr std::uint32_t WM_STATISTIC_CLOSED = 0x721;
inline constexpr std::uint32_t WM_CONTROL_OPTION_CHANGED = 0x721;
inline constexpr std::uint32_t WM_CONTROL_OPTION_APPLY_ALL = 0x722;
inline constexpr std::uint32_t WM_CORREL_OF_WAVE_CLOSED = 0x725;
inline constexpr std::uint32_t WM_THRES_BY_SD_CLOSED = 0x728;
inline constexpr std::uint32_t WM_THRES_BY_SD_CREATE = 0x729;
inline constexpr std::uint32_t WM_EXTRACTION_CREATE = 0x72B;
inline constexpr std::uint32_t WM_EXTRACTION_CLOSED = 0x72C;
inline constexpr std::uint32_t WM_EXTRACTION_TARGET_CHANGED = 0x72D;
inline constexpr std::uint32_t WM_PEAK_TIME_VECTOR_CLOSED = 0x72F;
inline constexpr std::uint32_t WM_TIME_CONST_CLOSED = 0x730;
// Shares 0x752 with WM_CONTROL_OPTION_CLOSED, again split between CTarqoView and CControlView. The
// closing message of CDlgControlOption is therefore far from its other two, 0x721 and 0x722.
inline constexpr std::uint32_t WM_EXTRACT_BY_INTENSITY_CLOSED = 0x752;
inline constexpr std::uint32_t WM_CONTROL_OPTION_CLOSED = 0x752;
inline constexpr std::uint32_t WM_EXTRACT_BY_INTENSITY_CREATE = 0x753;
inline constexpr std::uint32_t WM_REMOVE_ROI_CLOSED = 0x770;
// Sent by CDlgRemoveROI, as is the DFF variant: one dialog asks for a removal's closing and for
// both creations, so its messages are found by the sender column, not by a common name.
inline constexpr std::uint32_t WM_EXTRACT_ROI_CREATE = 0x771;
inline constexpr std::uint32_t WM_EXTRACT_ROI_DFF_CREATE = 0x772;
// The sender is CDlgLabelingTest; the constant's name does not lead to the class, the table row
// does.
inline constexpr std::uint32_t WM_CELL_COUNT_CLOSED = 0x78B;
inline constexpr std::uint32_t WM_UNIFORM_BACK_IMG_CLOSED = 0x7E6;
// The senders are threads, not a window. Since the message is sent, a thread waits until
// CTarqoView has handled it, so a handler there that waited for the same thread would block both.
inline constexpr std::uint32_t WM_DATA_RECEIVED = 0x7E7;
// CInfoSheet posts this to itself, so the page is placed after the current handler has returned.
// It is the one value outside the run from 0x464 to 0x7E7.
inline constexpr std::uint32_t WM_SHEET_PLACE_PAGE = 0x8001;

// With Sent, the sender's code is unfinished while the receiver runs, so destroying the sending
// window there would let that code resume in a dead object. Posted avoids this, but then no
// argument may point to the sender's local variables. Sent is the first enumerator, so a
// zero-filled row would read as Sent.
enum class MessageDelivery { Sent, Posted };

// A new message needs a constant, a row and a higher array size. A row too many does not compile,
// but a size too large does, and leaves a row with value 0 and empty texts.
struct PrivateMessageInfo {
    // Not unique: 0x4D6, 0x4D7, 0x607, 0x721 and 0x752 each stand in two rows, next to each other
    // because the table is ordered by value.
    std::uint32_t value;
    std::string_view name;
    // A view of a string literal, like the other texts, so it stays valid for the whole run and
    // nobody frees it. WM_DATA_RECEIVED has a description here instead of a class name.
    std::string_view sender;    // the window class that sends or posts it
    // Completes the key: no two rows agree in both value and receiver. 0x607 with "CDlgAcquis" is
    // the histogram's closing, with "CTarqoView" the autocorrelation's.
    std::string_view receiver;  // the window class that handles it (empty: none)
    MessageDelivery delivery;
};

// Every private message, in order of value.
inline constexpr std::array<PrivateMessageInfo, 78> PRIVATE_MESSAGES = {{
    {WM_3D_VIEW_CLOSED, "WM_3D_VIEW_CLOSED", "CDlg3DGL", "CTarqoView", MessageDelivery::Posted},
    {WM_DF_MAP_CLOSED, "WM_DF_MAP_CLOSED", "CDlgDFMap", "CTarqoView", MessageDelivery::Sent},
    {WM_ACQUIS_CLOSED, "WM_ACQUIS_CLOSED", "CDlgAcquis", "CTarqoView", MessageDelivery::Posted},
    {WM_CANVAS_MAP_CLOSED, "WM_CANVAS_MAP_CLOSED", "CDlgCanvasMap", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXPORT_IMG_BY_FRAME, "WM_EXPORT_IMG_BY_FRAME", "CDlgExportImgByFrm", "CTarqoView",
     MessageDelivery::Sent},
    {WM_ACQUIS_AUTO_CLOSED, "WM_ACQUIS_AUTO_CLOSED", "CDlgAcquisAuto", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ROI_MONITOR_CLOSED, "WM_ROI_MONITOR_CLOSED", "CDlgROI_Monitor", "CDlgAcquis",
     MessageDelivery::Sent},
    {WM_ROI_MONITOR_CHANGED, "WM_ROI_MONITOR_CHANGED", "CDlgROI_Monitor", "CDlgAcquis",
     MessageDelivery::Sent},
    {WM_STRIPE_MAIN_CLOSED, "WM_STRIPE_MAIN_CLOSED", "CDlgStripeMain", "CTarqoView",
     MessageDelivery::Posted},
    {WM_STRIPE_WAVE_CLOSED, "WM_STRIPE_WAVE_CLOSED", "CDlgStripeWave", "CDlgStripeMapGL",
     MessageDelivery::Sent},
    {WM_STRIPE_MAP_CLOSED, "WM_STRIPE_MAP_CLOSED", "CDlgStripeMapGL", "CDlgStripeMain",
     MessageDelivery::Sent},
    {WM_STRIPE_POINT_MOVED, "WM_STRIPE_POINT_MOVED", "CDlgStripeMapGL", "CDlgStripeMain",
     MessageDelivery::Sent},
    {WM_STRIPE_MAP_ACTIVATED, "WM_STRIPE_MAP_ACTIVATED", "CDlgStripeMapGL", "CDlgStripeMain",
     MessageDelivery::Sent},
    {WM_STRIPE_REDRAW_ALL, "WM_STRIPE_REDRAW_ALL", "CDlgStripeMapGL", "CDlgStripeMain",
     MessageDelivery::Sent},
    {WM_TIME_MAP_CLOSED, "WM_TIME_MAP_CLOSED", "CDlgTimeMap", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ACTIVATION_MAP_CLOSED, "WM_ACTIVATION_MAP_CLOSED", "CDlgActivationMap", "CTarqoView",
     MessageDelivery::Posted},
    {WM_WAVE_SIZE_FIX_CLOSED, "WM_WAVE_SIZE_FIX_CLOSED", "CDlgWaveSizeFix", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ACTIVATION_GRAPH_CLOSED, "WM_ACTIVATION_GRAPH_CLOSED", "CDlgActivationGraph",
     "CDlgActivationMap", MessageDelivery::Sent},
    {WM_ACTIVATION_PIXNUM_CLOSED, "WM_ACTIVATION_PIXNUM_CLOSED", "CDlgActivationPixNum",
     "CDlgActivationMap", MessageDelivery::Sent},
    {WM_AVERAGING_REFRESH, "WM_AVERAGING_REFRESH", "CDlgAveraging", "CDlgAveraging",
     MessageDelivery::Posted},
    {WM_WAVE_OF_ROI_APPLY, "WM_WAVE_OF_ROI_APPLY", "CDlgWaveOfROI", "CTarqoView",
     MessageDelivery::Sent},
    {WM_WAVE_OF_ROI_CLOSED, "WM_WAVE_OF_ROI_CLOSED", "CDlgWaveOfROI", "CTarqoView",
     MessageDelivery::Posted},
    {WM_MERGE_EXIT, "WM_MERGE_EXIT", "CDlgMerge", "CTarqoView", MessageDelivery::Posted},
    {WM_MERGE_PARAMS_CHANGED, "WM_MERGE_PARAMS_CHANGED", "CDlgMerge", "CTarqoView",
     MessageDelivery::Posted},
    {WM_DUAL_PROC_CHANGED, "WM_DUAL_PROC_CHANGED", "CDlgDualProc", "CDlgAcquis",
     MessageDelivery::Posted},
    {WM_CORREL_MAP_CLOSED, "WM_CORREL_MAP_CLOSED", "CDlgCorrelMap", "CDlgCorrelOfWave",
     MessageDelivery::Sent},
    {WM_REPLACE_PIX_CLOSED, "WM_REPLACE_PIX_CLOSED", "CDlgReplacePixValue", "CTarqoView",
     MessageDelivery::Sent},
    {WM_REPLACE_PIX_DATA_ADDED, "WM_REPLACE_PIX_DATA_ADDED", "CDlgReplacePixValue", "CTarqoView",
     MessageDelivery::Sent},
    {WM_ANALOG_DETAIL_CLOSED, "WM_ANALOG_DETAIL_CLOSED", "CDlgAnaDetail", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ANALOG_DETAIL_CHANGED, "WM_ANALOG_DETAIL_CHANGED", "CDlgAnaDetail", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ANALOG_DETAIL_APPLY_ALL, "WM_ANALOG_DETAIL_APPLY_ALL", "CDlgAnaDetail", "CTarqoView",
     MessageDelivery::Posted},
    {WM_FFT_DATA_CHANGED, "WM_FFT_DATA_CHANGED", "CDlgFFT", "CTarqoView", MessageDelivery::Sent},
    {WM_FFT_CLOSED, "WM_FFT_CLOSED", "CDlgFFT", "CTarqoView", MessageDelivery::Sent},
    {WM_COLOR_TABLE_EDIT_CLOSED, "WM_COLOR_TABLE_EDIT_CLOSED", "CDlgColorTbl", "CTarqoView",
     MessageDelivery::Posted},
    {WM_COLOR_TABLE_APPLIED, "WM_COLOR_TABLE_APPLIED", "CDlgColorTbl", "CTarqoView",
     MessageDelivery::Posted},
    {WM_COLOR_TABLE_EDIT2_CLOSED, "WM_COLOR_TABLE_EDIT2_CLOSED", "CDlgColorEdit_2dim", "CTarqoView",
     MessageDelivery::Posted},
    {WM_ACQ_HISTOGRAM_APPLY, "WM_ACQ_HISTOGRAM_APPLY", "CDlgAcquisHistgram", "CDlgAcquis",
     MessageDelivery::Posted},
    {WM_AUTOCORRELATION_CLOSED, "WM_AUTOCORRELATION_CLOSED", "CDlgAutocorrelation", "CTarqoView",
     MessageDelivery::Sent},
    {WM_ACQ_HISTOGRAM_CLOSED, "WM_ACQ_HISTOGRAM_CLOSED", "CDlgAcquisHistgram", "CDlgAcquis",
     MessageDelivery::Posted},
    {WM_PLOQ_CLOSED, "WM_PLOQ_CLOSED", "CDlgPLOQ", "CTarqoView", MessageDelivery::Sent},
    {WM_VECTOR_PARAM_CHANGED, "WM_VECTOR_PARAM_CHANGED", "CDlgPeekTimeVectorCtrl",
     "CDlgPeekTimeVector", MessageDelivery::Sent},
    {WM_VECTOR_ZOOM_CHANGED, "WM_VECTOR_ZOOM_CHANGED", "CDlgPeekTimeVectorCtrl",
     "CDlgPeekTimeVector", MessageDelivery::Sent},
    {WM_VECTOR_EXPORT_CSV, "WM_VECTOR_EXPORT_CSV", "CDlgPeekTimeVectorCtrl", "CDlgPeekTimeVector",
     MessageDelivery::Sent},
    {WM_VECTOR_EXPORT_BMP, "WM_VECTOR_EXPORT_BMP", "CDlgPeekTimeVectorCtrl", "CDlgPeekTimeVector",
     MessageDelivery::Sent},
    {WM_VECTOR_CLOSE, "WM_VECTOR_CLOSE", "CDlgPeekTimeVectorCtrl", "CDlgPeekTimeVector",
     MessageDelivery::Sent},
    {WM_SLOPE_MAP_CLOSED, "WM_SLOPE_MAP_CLOSED", "CDlgSlopeMap", "CTarqoView",
     MessageDelivery::Sent},
    {WM_SPECIAL_PREVIEW_CLOSED, "WM_SPECIAL_PREVIEW_CLOSED", "CDlgSpecialPreview", "CDlgAcquis",
     MessageDelivery::Posted},
    {WM_DEFAULT_VIEW_SETUP_DONE, "WM_DEFAULT_VIEW_SETUP_DONE", "CDlgDefViewSetup", "CTarqoView",
     MessageDelivery::Sent},
    {WM_APD_MAP_CLOSED, "WM_APD_MAP_CLOSED", "CDlgApdMap", "CDlgAPD", MessageDelivery::Posted},
    {WM_APD_MANUAL_CLOSED, "WM_APD_MANUAL_CLOSED", "CDlgAPD_manual", "CDlgAPD",
     MessageDelivery::Sent},
    {WM_APD_MANUAL_APPLY, "WM_APD_MANUAL_APPLY", "CDlgAPD_manual", "CDlgAPD",
     MessageDelivery::Sent},
    {WM_APD_HISTOGRAM_CLOSED, "WM_APD_HISTOGRAM_CLOSED", "CDlgAPD_Histogram", "CDlgAPD",
     MessageDelivery::Sent},
    {WM_APD_CLOSED, "WM_APD_CLOSED", "CDlgAPD", "CTarqoView", MessageDelivery::Sent},
    {WM_APD2_CLOSED, "WM_APD2_CLOSED", "CDlgAPD2", "CTarqoView", MessageDelivery::Sent},
    {WM_APD2_MAP_CLOSED, "WM_APD2_MAP_CLOSED", "CDlgAPD2Map", "", MessageDelivery::Posted},
    {WM_TRISE_MAP_CLOSED, "WM_TRISE_MAP_CLOSED", "CDlgTRiseMap", "CTarqoView",
     MessageDelivery::Sent},
    {WM_PHASE_MAP_CLOSED, "WM_PHASE_MAP_CLOSED", "CDlgPhaseMap", "CTarqoView",
     MessageDelivery::Sent},
    {WM_STATISTIC_CLOSED, "WM_STATISTIC_CLOSED", "CDlgStatistic", "CTarqoView",
     MessageDelivery::Sent},
    {WM_CONTROL_OPTION_CHANGED, "WM_CONTROL_OPTION_CHANGED", "CDlgControlOption", "CControlView",
     MessageDelivery::Sent},
    {WM_CONTROL_OPTION_APPLY_ALL, "WM_CONTROL_OPTION_APPLY_ALL", "CDlgControlOption",
     "CControlView", MessageDelivery::Sent},
    {WM_CORREL_OF_WAVE_CLOSED, "WM_CORREL_OF_WAVE_CLOSED", "CDlgCorrelOfWave", "CTarqoView",
     MessageDelivery::Sent},
    {WM_THRES_BY_SD_CLOSED, "WM_THRES_BY_SD_CLOSED", "CDlgThresBySD", "CTarqoView",
     MessageDelivery::Sent},
    {WM_THRES_BY_SD_CREATE, "WM_THRES_BY_SD_CREATE", "CDlgThresBySD", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACTION_CREATE, "WM_EXTRACTION_CREATE", "CDlgExtraction", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACTION_CLOSED, "WM_EXTRACTION_CLOSED", "CDlgExtraction", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACTION_TARGET_CHANGED, "WM_EXTRACTION_TARGET_CHANGED", "CDlgExtraction", "CTarqoView",
     MessageDelivery::Sent},
    {WM_PEAK_TIME_VECTOR_CLOSED, "WM_PEAK_TIME_VECTOR_CLOSED", "CDlgPeekTimeVector", "CTarqoView",
     MessageDelivery::Sent},
    {WM_TIME_CONST_CLOSED, "WM_TIME_CONST_CLOSED", "CDlgTimeConst", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACT_BY_INTENSITY_CLOSED, "WM_EXTRACT_BY_INTENSITY_CLOSED", "CDlgExtractByIntensity",
     "CTarqoView", MessageDelivery::Sent},
    {WM_CONTROL_OPTION_CLOSED, "WM_CONTROL_OPTION_CLOSED", "CDlgControlOption", "CControlView",
     MessageDelivery::Sent},
    {WM_EXTRACT_BY_INTENSITY_CREATE, "WM_EXTRACT_BY_INTENSITY_CREATE", "CDlgExtractByIntensity",
     "CTarqoView", MessageDelivery::Sent},
    {WM_REMOVE_ROI_CLOSED, "WM_REMOVE_ROI_CLOSED", "CDlgRemoveROI", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACT_ROI_CREATE, "WM_EXTRACT_ROI_CREATE", "CDlgRemoveROI", "CTarqoView",
     MessageDelivery::Sent},
    {WM_EXTRACT_ROI_DFF_CREATE, "WM_EXTRACT_ROI_DFF_CREATE", "CDlgRemoveROI", "CTarqoView",
     MessageDelivery::Sent},
    {WM_CELL_COUNT_CLOSED, "WM_CELL_COUNT_CLOSED", "CDlgLabelingTest", "CTarqoView",
     MessageDelivery::Sent},
    {WM_UNIFORM_BACK_IMG_CLOSED, "WM_UNIFORM_BACK_IMG_CLOSED", "CDlgUniformBackImg", "CTarqoView",
     MessageDelivery::Sent},
    {WM_DATA_RECEIVED, "WM_DATA_RECEIVED", "pipe receiver threads", "CTarqoView",
     MessageDelivery::Sent},
    {WM_SHEET_PLACE_PAGE, "WM_SHEET_PLACE_PAGE", "CInfoSheet", "CInfoSheet",
     MessageDelivery::Posted},
}};

// The entry of a message for a receiver class; null when that receiver has no
// message of that value.
const PrivateMessageInfo* FindPrivateMessage(std::uint32_t value, std::string_view receiver);
