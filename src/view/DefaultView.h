// The user's default view, applied to a measurement right after it loaded.
#pragma once

class CRmData;
class CTarqoApp;

namespace view {

// The waves and frames of the user's default view setup (CTarqoApp's
// m_defaultView): analog waves of channel 1 and 2, point waves at the
// remembered points (or beside the centre), frame cursors at the remembered
// frames. Each switch is on only at 1.
void ApplyDefaultView(CRmData& data, CTarqoApp& app);

}  // namespace view
