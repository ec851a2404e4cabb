// The questions a load asks the user, as a seam between the widget-free
// readers and the windows: the programs install Qt dialogs, tools and tests
// install their own answers. Without an installed handler every question is
// cancelled.
#pragma once

#include <string>

// "Read condensed data": a recording that does not fit the memory limit may
// be read thinned. The handler gets the numbers the dialog shows and returns
// false for Cancel, or true with the span and the step chosen.
struct CondensedReadRequest {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    std::string path;
    float samplingTime = 0;
    int dual = 0;
    // Answers (the dialog's initial values are set by the dialog itself).
    int startFrame = 0;
    int endFrame = 0;
    int step = 1;
};

// The frame range of an AVI (or stack) to read.
struct FrameRangeRequest {
    std::string path;
    int frameCount = 0;
    int startFrame = 0;
    int endFrame = 0;
    int step = 1;
    float samplingTime = 0;
};

class DataDialogs {
public:
    virtual ~DataDialogs() = default;
    virtual bool AskCondensedRead(CondensedReadRequest& request) = 0;
    virtual bool AskFrameRange(FrameRangeRequest& request) = 0;
};

// The end frame that "Read condensed data" proposes for a start frame and a
// step: start + trunc(limit x 1,048,576 / (width x height x 2) - 1) x step - 10,
// in double, truncated toward zero, at most frameCount - 1.
int CondensedReadEndFrame(int start, int step, int width, int height, int frameCount, int limitMb);

// The texts of "Read condensed data": the data description ("Single
// Camera:" or "Dual Camera:", path, size, frames, memory limit) and the
// block that will be read.
std::string CondensedReadDescription(const CondensedReadRequest& request, int limitMb);
std::string CondensedReadBlockText(int start, int end, int step, double samplingTime);

// The installed handler (null: every question is cancelled).
DataDialogs* GetDataDialogs();
DataDialogs* SetDataDialogs(DataDialogs* dialogs);
