// The side-panel sheet: the tabs File List, Control and Calculation of the
// left column's lower pane, and Acquisition while the camera is online.
//
// The sheet belongs to the view's folder; the pages of the folders above it
// (Calculation, Acquisition, File List) are handed to it by their folders'
// registration (SetPage), so it shows a page in its fixed place whatever the
// order of registration. ApplyTabScale sets the pages' width from the
// profile's "TabPrm" and "EngMode" for each new or opened canvas.
//
// GUI thread only.
#pragma once

#include <QTabWidget>

#include <array>

class CControlView;
class CDataLstView;
class CTarqoView;
namespace platform {
class Profile;
}

class CInfoSheet : public QTabWidget {
    Q_OBJECT
public:
    enum Page { FileListPage = 0, ControlPage = 1, CalculationPage = 2, AcquisitionPage = 3 };
    static constexpr const char* kTitles[4] = {"File List", "Control", "Calculation",
                                               "Acquisition"};

    CInfoSheet(CTarqoView& view, QWidget* parent = nullptr);
    ~CInfoSheet() override;

    // Puts a page into its tab (the sheet takes it); the Control page is its
    // own. Every page sits in a scroll area (its tab's widget, which GetPage
    // answers): a page larger than the sheet scrolls instead of squeezing.
    void SetPage(Page page, QWidget* widget);
    QWidget* GetPage(Page page) const { return m_pages[page]; }
    CControlView& Control() const { return *m_control; }
    // The File List page (null once another page took its place).
    CDataLstView* FileList() const { return m_fileList; }
    // Makes page n current (0 File List, 1 Control, 2 Calculation, 3 Acquisition).
    void ShowPage(int page);

    // The pages' width for the divisor of "TabPrm"/"EngMode" (the page font's
    // average character width / D); returns the factor applied.
    double ApplyTabScale(platform::Profile& profile);
    // The width the pages have at factor 1.
    static constexpr int kBasePageWidth = 360;

    // The sheet of the main window, when there is one.
    static CInfoSheet* Find(QWidget* anyWidgetOfTheWindow);

private:
    void Rebuild();

    CTarqoView& m_view;
    CControlView* m_control = nullptr;
    CDataLstView* m_fileList = nullptr;
    std::array<QWidget*, 4> m_pages{};
};
