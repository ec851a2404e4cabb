// The view's menu and toolbar commands.
#include "view/gui/CTarqoView.h"

CTarqoView::CommandState CTarqoView::QueryCommand(std::uint32_t) const { return {}; }

bool CTarqoView::OnCommand(std::uint32_t) { return false; }
