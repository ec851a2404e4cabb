// "Canvas Image Save As..": file name and type, then the page, then the
// canvas image export (export/gui/ExportCommands.h SaveCanvasImage).
#pragma once

class CTarqoView;

void RegisterCanvasImageCommand(CTarqoView& view);
