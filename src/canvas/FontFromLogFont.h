// Conversion between the stored Windows font record (LOGFONTA, 60 bytes) of
// texts and captions and the Qt font that draws them.
//
// The stock "System" font and an empty face name become the suite font
// (DejaVu Sans); other face names are asked for as they are and Qt falls back
// to the application font when a face is not installed. A positive height is
// the cell height (ascent + descent), a negative one the character height;
// both become a pixel size.
#pragma once

#include <QFont>

struct RmLogFont;

QFont FontFromLogFont(const RmLogFont& logFont);
RmLogFont LogFontFromFont(const QFont& font);
