// The canvas view as the hub of the modeless windows: handing the current
// measurement to the windows that follow it.
#include "view/gui/CTarqoView.h"

#include "view/gui/CWindowSet.h"

void CTarqoView::PassCurrentDataToMapWindows()
{
    m_windows->PassCurrent(FollowGroup::MapWindows);
}

void CTarqoView::UpdateExtractionWindows()
{
    m_windows->PassCurrent(FollowGroup::ExtractionWindows);
}

void CTarqoView::UpdateThresBySdWindow()
{
    m_windows->PassCurrent(FollowGroup::ThresBySdWindow);
}
