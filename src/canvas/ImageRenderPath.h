// Which way the plain renderer makes the pixels of a row from its values.
//
// Every rendering through the look-up tables may make its rows by arithmetic
// and byte permutes where the processor has AVX-512 VBMI: each value's
// display level computed in vector lanes by the very operations the tables
// are built with, its colour picked from the colour table held in registers.
// That form is used only for display settings under which it gives the
// table's look for every one of the 65536 values (checked when the tables
// are made), so both give the same pixels; the table serves the rest of a
// row and every other processor.
#pragma once

#include <cstdint>

namespace imagerender {

// Whether renderings may use the permute rows (true by default). Tests turn
// it off to compare the two forms.
void AllowPermuteRows(bool allow);
// Whether this processor has the permute rows.
bool PermuteRowsAvailable();
// Pixels made by the permute rows since the program started, for the tests
// that must see the permute form run.
std::int64_t PermutedPixels();

}  // namespace imagerender
