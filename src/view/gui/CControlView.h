// The "Control" page of the side-panel sheet: the display settings of the
// current measurement. Every control writes the current measurement's display
// record (the personal mark: its geometry) at once and the canvas is redrawn;
// three "Apply All" buttons copy a group of settings into the ticked
// measurements. The group "Time&&Movie Control" moves the frame cursors and
// the frame range, steps, rewinds and plays the movie (CControlViewFrames.cpp).
//
// The page follows the current measurement through ShowDataSettings,
// ShowCurrentData and ShowEmptyPage; without one it shows its own neutral
// record with every control disabled. The rules live in the widget-free core
// (view/ControlPageRules.h, view/PanelOperations.h); what the page needs of
// windows above the view (movie export, partial save, the option,
// background and analog windows, the movie) comes through Links, and a
// button whose link is not installed stays disabled.
//
// GUI thread only.
#pragma once

#include "platform/gui/ControlTemplate.h"
#include "data/RmRecords.h"
#include "view/DataRegistry.h"
#include "view/ControlPageRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CDlgAnaDetail;
class CDlgControlOption;
class CDlgHistgramBack;
class CRmData;
class CTarqoView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;

class CControlView : public QWidget {
    Q_OBJECT
public:
    struct Links {
        // The movie of the view (its flag and loop): start with "movie all
        // data" or not, stop, and whether it runs.
        std::function<void(bool allData)> startMovie;
        std::function<void()> stopMovie;
        std::function<bool()> movieRunning;
        // "Movie Export" and "Partial Save".
        std::function<void()> movieExport;
        std::function<void()> partialSave;
        // "show Option", "Set" of the monitor gain (background level) and of
        // the analog detail.
        std::function<void()> showOption;
        std::function<void()> openBackgroundLevel;
        std::function<void()> openAnalogDetail;
        // The option window exists and shows these records again.
        std::function<void(RmInfoBlock&, RmGeometry&)> refreshOption;
        std::function<void(bool enable)> enableOption;
        // "Save current setting" (the user's settings from the current data).
        std::function<void()> saveUserSetup;
        // The map windows get the current measurement.
        std::function<void()> passToMapWindows;
        // The memory list copies its check boxes into the measurements.
        std::function<void()> storeCheckStates;
        // The memory list is refilled (after a name change).
        std::function<void()> refreshList;
        // The font chooser: true when a font was chosen (tests answer it).
        std::function<bool(RmLogFont& font, std::uint32_t& color)> chooseFont;
    };

    explicit CControlView(CTarqoView& view, QWidget* parent = nullptr);
    ~CControlView() override;

    // Installs the links and enables the buttons that have one.
    void SetLinks(Links links);
    Links& GetLinks() { return m_links; }

    void ShowDataSettings(RmInfoBlock* record, RmGeometry* geometry);
    void ShowCurrentData();
    void ShowEmptyPage();
    void EnableControls(bool enable);
    // The frame-cursor operations (the movie, step, rewind and the canvas call them).
    void ShowCursorLabels();
    void ShowActiveCursor();
    void ShowEndFrame();
    void CheckActiveCursorRadio();

    // Scroll handlers (the bars call them; tests too).
    void OnVScroll(view::control::Bar bar, view::control::ScrollCode code, int thumb);
    enum class FrameBar { Cursor, Start, End };
    void OnHScroll(FrameBar bar, view::control::ScrollCode code, int thumb);

    // Commands.
    void OnAliasCommit();
    void OnOffsetCommit(bool image);
    void OnAutoImageOffset();
    void OnAutoMonitorGain();
    void OnFont();
    void OnZoom(int item);
    void OnRegion();
    void OnPersonalMarkSet();
    void OnPersonalMarkClear();
    void OnReturnToDefault();
    void OnStretchedCopy();
    void OnApplyTitleAll();
    void OnApplyDisplayAll();
    void OnApplyFrameAll();
    void OnFrameEdit(FrameBar which);
    void OnMovie();
    void OnStep();
    void OnRewind();
    void OnActiveCursor(int k);
    void OnRangeSaved();
    void OnTimeZero();
    void OnSpeed(int speed);
    void OnFrameStep(int item);
    // The option window changed the shown record.
    void OnOptionChanged();
    // "Set" beside the monitor gain: the background level correction, modal
    // (`run` shows it; tests answer it); OK stores its gain and offset.
    void OpenBackgroundLevelCorrection(const std::function<int(CDlgHistgramBack&)>& run = {});

    // The display option window (made with the page, shown by "show Option").
    CDlgControlOption& OptionWindow();
    // The analog detail window ("Set" beside "analog detail").
    CDlgAnaDetail& AnalogDetailWindow();

    bool IsBound() const { return m_record != nullptr && m_record != &m_neutral; }
    RmInfoBlock* ShownRecord() const { return m_record; }

    // Controls (tests read and drive them).
    QLineEdit *aliasEdit = nullptr, *imageOffsetEdit = nullptr, *monitorOffsetEdit = nullptr;
    QLabel* fontLabel = nullptr;
    QPushButton *fontButton = nullptr, *titleApplyAll = nullptr;
    QScrollBar* vbars[7] = {};  // by view::control::Bar
    QLabel* vlabels[7] = {};
    QPushButton *zeroOffsetButton = nullptr, *autoGainButton = nullptr, *backgroundSet = nullptr;
    QCheckBox *pseudoColor = nullptr, *inverse = nullptr, *eliminateNeg = nullptr, *real = nullptr,
              *interpolation = nullptr, *zeroBox = nullptr, *circle = nullptr,
              *softCubic = nullptr, *analogDetail = nullptr;
    QComboBox *filterCombo = nullptr, *zoomCombo = nullptr, *waveSizeCombo = nullptr;
    QPushButton *analogDetailSet = nullptr, *regionButton = nullptr;
    QLabel* regionLabel = nullptr;
    QPushButton *pmSet = nullptr, *pmClear = nullptr;
    QLabel* pmLabel = nullptr;
    QPushButton *displayApplyAll = nullptr, *showOption = nullptr, *returnDefault = nullptr,
                *saveSetting = nullptr, *hrButton = nullptr;
    // Frame group.
    QRadioButton* cursorRadio[4] = {};
    QLabel* cursorLabel[4] = {};
    QScrollBar *cursorBar = nullptr, *startBar = nullptr, *endBar = nullptr;
    QLineEdit *cursorEdit = nullptr, *startEdit = nullptr, *endEdit = nullptr;
    QLabel *firstLabel = nullptr, *lastLabel = nullptr, *timeZeroLabel = nullptr;
    QSlider* speedSlider = nullptr;
    QLineEdit* speedEdit = nullptr;
    QPushButton *timeZeroButton = nullptr, *movieButton = nullptr, *rewindButton = nullptr,
                *stepButton = nullptr, *frameApplyAll = nullptr, *partialSave = nullptr,
                *movieExport = nullptr;
    QCheckBox *rangeSaved = nullptr, *movieAllData = nullptr;
    QComboBox* stepCombo = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildMain();
    QWidget* BuildFrameGroup();
    void ConnectBar(QScrollBar* bar, const std::function<void(view::control::ScrollCode, int)>& f);
    void StopMovie();
    void UpdateLinkedButtons();
    CRmData* Current() const;
    // The redraws of the page's commands.
    void RedrawImages();
    void RedrawWaves();
    void RedrawData();
    void RedrawCursorImages();
    void RedrawCanvas();
    void PassToMaps();
    // The option window follows a change of normalised data.
    void RefreshOptionIfNormalised();
    void SetBar(QScrollBar* bar, int lo, int hi, int pos);
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, QObject* focus);

    CTarqoView& m_view;
    Links m_links;
    // The side windows' parent is the canvas view, which deletes them with
    // itself; the page deletes them when it goes first.
    QPointer<CDlgControlOption> m_option;
    // What the option window shows as built (noted at its first opening).
    dialogs::ControlTemplate m_optionTemplate;
    QPointer<CDlgAnaDetail> m_analogDetailWindow;
    // The analog detail window lets go of a measurement that goes away.
    view::DataRegistry::Subscription m_removal;
    RmInfoBlock* m_record = nullptr;
    RmGeometry* m_geometry = nullptr;
    RmInfoBlock m_neutral;
    RmGeometry m_neutralGeometry;
    int m_pos[7] = {};
    bool m_loading = false;
    bool m_enabled = false;
};
