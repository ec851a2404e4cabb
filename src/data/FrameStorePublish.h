// Publishing a measurement's frame store by name. The store's names are taken
// when it is made, but its bytes stay in this process's memory until another
// program is told the names (a message to the tile panel or a user program):
// then both sections become readable by name, the frames staying where they
// are.
#pragma once

class CRmData;

namespace rm {

// True when both sections are readable by name now; false when the
// measurement has no store or the system refuses.
bool PublishFrameStore(const CRmData& data);

}  // namespace rm
