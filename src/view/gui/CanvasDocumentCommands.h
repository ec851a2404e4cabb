// The canvas document's own commands on the view, bound in the document's
// command registry: Save, Save As, the recent file, Print, Print Preview,
// Print Setup, Canvas Map, and movie playback (start, stop, all data, sound).
#pragma once

class CTarqoView;

void RegisterCanvasDocumentCommands(CTarqoView& view);
