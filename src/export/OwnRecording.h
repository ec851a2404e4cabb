// The write refusal of every file the user names (data/Recordings.h) with
// the recordings of a whole canvas: a write is compared with the files every
// measurement of the canvas was read from.
#pragma once

#include "data/Recordings.h"

#include <string>
#include <vector>

class CTarqoDoc;

namespace exporting {

// The files every measurement of a canvas was read from (RecordingsOf of
// each). A write checks them all: a measurement made from a recording often
// stands on the canvas beside it, and writing the one over the other's file
// must not replace the recording.
std::vector<std::string> RecordingsOf(const CTarqoDoc& doc);

}  // namespace exporting
