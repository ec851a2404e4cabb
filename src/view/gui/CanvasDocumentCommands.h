// The canvas document's own commands on the view: movie playback (start,
// stop, all data, sound), bound in the document's command registry.
#pragma once

class CTarqoView;

void RegisterCanvasDocumentCommands(CTarqoView& view);
