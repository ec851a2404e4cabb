// The one font family the suite draws with wherever a system font is
// named, so pictures come out the same on every machine.
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// Registers the shipped font files (setup/fonts) when present and makes the
// family the application's default. Idempotent.
void InstallSuiteFont();

// The family name ("DejaVu Sans").
QString SuiteFontFamily();

// A font of the family with the given pixel height.
QFont SuiteFont(int pixelHeight, bool bold = false);

}  // namespace platform
