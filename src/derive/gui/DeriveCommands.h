// The derivation commands of the canvas: each takes the current measurement
// of the document, asks its dialog, runs the derivation sequence under the
// wait cursor and hands the new measurement to the canvas
// (derive::AddToCanvas). Without a current measurement nothing happens.
#pragma once

class CTarqoDoc;
class QWidget;

namespace derive {

void OnReverseData(CTarqoDoc& doc, QWidget* parent);
void OnRotateData(CTarqoDoc& doc, QWidget* parent);
void OnBinning2x2(CTarqoDoc& doc);
void OnReplaceFrames(CTarqoDoc& doc, QWidget* parent);
void OnChangeDataSizeAndTime(CTarqoDoc& doc, QWidget* parent);

// Binds the commands above in the document's command registry.
void BindDeriveCommands(CTarqoDoc& doc, QWidget* parent);

}  // namespace derive
