/*
 * Words the refusal of an unusable averaging: FileInvalidText builds the head with the error
 * number and file kind, InvalidText appends the value.
 */
#include "data/RecordedAveraging.h"

#include "platform/TextFile.h"

namespace averaging {

std::string InvalidText(const std::string& head, double a)
{
    return head + text::FormatC(": the averaging (%g) is not valid; it must be a finite number above 0", a);
}

std::string FileInvalidText(const std::string& fileKind, double a)
{
    return InvalidText("Error[RM 0329]: " + (fileKind.empty() ? std::string("Data File") : fileKind), a);
}

}  // namespace averaging
