// The derived-data creators the acquisition engine calls (rotation, fitting,
// resampling, the dual Add/Sub and Division), bound where the application
// sets up acquisition.
#pragma once

class AcqEngine;
struct AcqDerivedOps;

AcqDerivedOps MakeAcqDerivedOps();
// Gives the engine the creators.
void InstallAcqDerivedOps(AcqEngine& engine);
// The same for the acquisition window's engine, when that window exists.
void InstallAcquisitionWindowCreators();
