/*
 * Passes on the document's own list of recordings without changing it.
 */
#include "export/OwnRecording.h"

#include "view/CTarqoDoc.h"

namespace exporting {

std::vector<std::string> RecordingsOf(const CTarqoDoc& doc)
{
    return doc.Recordings();
}

}  // namespace exporting
