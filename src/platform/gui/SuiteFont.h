// The one font family the suite draws with wherever a system font is
// named, so pictures come out the same on every machine.
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// Registers the shipped font files (setup/fonts) when present, makes the
// family the application's default and gives it the installed Japanese
// family as its fallback, so half-width katakana and kanji ("全ﾌｧｲﾙ (*.*)")
// show in every font of the suite. Idempotent.
void InstallSuiteFont();

// The installed family the suite's texts fall back to for Japanese: "VL
// Gothic" (tools/install-deps.sh installs it), else the first installed
// family that writes Japanese; empty when there is none.
QString JapaneseFallbackFamily();

// The family name ("DejaVu Sans").
QString SuiteFontFamily();

// A font of the family with the given pixel height.
QFont SuiteFont(int pixelHeight, bool bold = false);

}  // namespace platform
