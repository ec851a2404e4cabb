// The three recording receivers of the File menu ("Accept data from Sarnex
// exp", "Accept data from HX02 Exp", "Accept data from HX05 Exp"): each command
// turns its accept switch over and starts or stops its receiver
// (acquisition/PipeReceiver.h); the check mark shows the switch. Received
// measurements go to the main window's canvas view with WM_DATA_RECEIVED.
#pragma once

class CMainFrame;

// Binds the three commands in the frame's registry and installs the stop of
// every receiver as the application's exit step.
void BindPipeReceivers(CMainFrame& frame);

// Tells every running receiver to stop and waits for it.
void StopPipeReceivers();
