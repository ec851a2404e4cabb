#include "acquisition/AcqDaqCheck.h"

#include <algorithm>
#include <cmath>

DaqOutcome CheckDaq(const DaqInput& in)
{
    DaqOutcome out;
    if (in.sampling == 0)
        return out;
    const double train = double(in.n) * in.s1;
    double base = 0;
    switch (in.select) {
    case 1: base = in.s1; break;
    case 2: base = train; break;
    case 3: base = train + in.s2; break;
    case 4: base = train + in.s2 + in.s3; break;
    case 5: base = train + in.s2 + in.s3 + in.s4; break;
    default: base = 0; break;
    }
    // Below -1e15 ms every delay is far too early whatever the other values
    // (the result stays Error); the bound keeps the count inside 64 bits.
    const double delay = std::clamp(base + in.offset, -1e15, 65000.0);
    const long long d = static_cast<long long>(std::trunc(delay * 100)) / in.sampling;
    out.frames = long(d);
    out.delayMs = double(d) * in.sampling / 100;
    const long long l = (long long)in.shutterDelay * 100 / in.sampling + 3;
    if (d > l) {
        const double end = (train + in.s2 + in.s3 + in.s4 + double(in.pause)) * 100 / in.sampling;
        // Compared as doubles: d is small here, the train's end may lie
        // beyond 64 bits.
        out.result = double(d) < std::trunc(end) ? DaqResult::StartBy : DaqResult::Error;
    } else {
        const long long early = (in.total / in.sampling) / -4;
        out.result = d < early ? DaqResult::Error : DaqResult::PrePostTrigger;
    }
    return out;
}

std::string DaqResultText(DaqResult r)
{
    switch (r) {
    case DaqResult::StartBy: return "DAQ : Start by mode";
    case DaqResult::PrePostTrigger: return "DAQ : Pre-Post Trg mode";
    default: return "DAQ : Error! ( too eraly )";
    }
}
