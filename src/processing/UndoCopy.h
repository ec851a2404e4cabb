// The undo copy of a measurement filled by a step's own pass over the frames.
#pragma once

#include <cstddef>
#include <cstdint>

class CRmData;

namespace processing {

// What SaveUndoCopy keeps before a step, for a step whose own pass over the
// frames copies their first `walked` values into the undo copy: with a
// history, the undo copy sized for every frame and marked valid, the values
// from `walked` on already copied; the caller writes the first `walked`
// values before anything reads them. nullptr when memory is short (reported
// as SaveUndoCopy does), when there is no history yet (SaveUndoCopy has then
// already kept what it keeps) and when `walked` exceeds the stored values
// (the whole undo copy is then taken here and the pass copies nothing).
std::int16_t* ReserveUndoCopy(CRmData& d, std::size_t walked);

}  // namespace processing
