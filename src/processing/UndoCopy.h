// The undo copy of a measurement filled by a step's own pass over the frames.
#pragma once

#include <cstdint>

class CRmData;

namespace processing {

// What SaveUndoCopy keeps before a step, for a step that copies the frames in
// its own pass: with a history, the undo copy sized for every frame but not
// yet filled (the caller writes all m_frameBytes bytes of it before anything
// reads it) and marked valid; nullptr when memory is short (reported as
// SaveUndoCopy does) and when there is no history yet, where SaveUndoCopy has
// then already kept what it keeps.
std::int16_t* ReserveUndoCopy(CRmData& d);

}  // namespace processing
