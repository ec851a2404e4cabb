#include "view/gui/CInfoSheet.h"

#include "platform/Profile.h"
#include "view/TabFontScale.h"
#include "app/CTarqoApp.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDataLstView.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/WheelNeedsFocus.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>

namespace {

// A page taller (or wider) than the sheet scrolls instead of being squeezed:
// it keeps at least the size its controls need.
QScrollArea* Scrolled(QWidget* page, const char* name)
{
    if (!page->layout()) {
        const QPoint end = page->childrenRect().bottomRight() + QPoint(4, 4);
        page->setMinimumSize(page->minimumSize().expandedTo(QSize(end.x(), end.y())));
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    // A click on a control that takes no focus (a scroll bar) gives the
    // focus to the scroll area; the page takes it instead, so that its keys
    // (the main window's key table) still work.
    scroll->setFocusProxy(page);
    return scroll;
}

}  // namespace

CInfoSheet::CInfoSheet(CTarqoView& view, QWidget* parent) : QTabWidget(parent), m_view(view)
{
    setObjectName("CInfoView");
    m_control = new CControlView(view);
    m_pages[ControlPage] = Scrolled(m_control, "ControlPage");
    m_fileList = new CDataLstView(view, CTarqoApp::Instance().GetProfile());
    m_pages[FileListPage] = Scrolled(m_fileList, "FileListPage");
    // The wheel scrolls the pages; a control takes it only with the focus.
    WheelNeedsFocus::Install(*this);
    Rebuild();
    connect(&view, &CTarqoView::dataSettingsToShow, m_control, [this](CRmData* data) {
        if (data)
            m_control->ShowCurrentData();
        else
            m_control->ShowEmptyPage();
    });
    connect(&view, &CTarqoView::dataListChanged, m_control, [this] { m_control->ShowCurrentData(); });
    // A measurement chosen on the canvas or in the memory list (a changed
    // data list comes with dataSettingsToShow).
    connect(&view, &CTarqoView::currentDataChanged, m_control,
            [this](CRmData*, CTarqoView::CurrentChange how) {
                if (how != CTarqoView::CurrentChange::DataList)
                    m_control->ShowCurrentData();
            });
}

CInfoSheet::~CInfoSheet() = default;

void CInfoSheet::SetPage(Page page, QWidget* widget)
{
    if (page == ControlPage || !widget)
        return;
    if (page == FileListPage)
        m_fileList = nullptr;
    if (m_pages[page]) {
        const int at = indexOf(m_pages[page]);
        if (at >= 0)
            removeTab(at);
        m_pages[page]->deleteLater();
    }
    static constexpr const char* kScrollNames[4] = {"FileListPage", "ControlPage", "CalculationPage",
                                                    "AcquisitionPage"};
    m_pages[page] = Scrolled(widget, kScrollNames[page]);
    Rebuild();
}

void CInfoSheet::Rebuild()
{
    QWidget* current = currentWidget();
    // The tabs in their fixed order, each page that exists.
    while (count() > 0) removeTab(0);
    for (int i = 0; i < 4; ++i)
        if (m_pages[i])
            addTab(m_pages[i], kTitles[i]);
    if (current && indexOf(current) >= 0)
        setCurrentWidget(current);
}

void CInfoSheet::ShowPage(int page)
{
    if (page >= 0 && page < 4 && m_pages[page])
        setCurrentWidget(m_pages[page]);
}

double CInfoSheet::ApplyTabScale(platform::Profile& profile)
{
    const double charWidth = QFontMetricsF(font()).averageCharWidth();
    const std::string tabPrm = profile.GetString("Tarqo", "TabPrm", "0");
    const int engMode = profile.GetInt("Tarqo", "EngMode", 9);
    const double d = view::TabDivisor(tabPrm, engMode, charWidth);
    const int width = view::ScaleHorizontal(kBasePageWidth, charWidth, d);
    for (QWidget* page : m_pages)
        if (page)
            page->setMinimumWidth(width);
    return d > 0 ? charWidth / d : 1.0;
}

CInfoSheet* CInfoSheet::Find(QWidget* anyWidget)
{
    QWidget* top = anyWidget ? anyWidget->window() : nullptr;
    return top ? top->findChild<CInfoSheet*>() : nullptr;
}
