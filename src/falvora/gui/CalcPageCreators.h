// What the Calculation page makes with the code of other folders: the
// two-data creators of its "new create" mode (the derived-data library, with
// the partner laid over unmoved) and the pulse-noise removal window behind
// "Remove PlsNoize" (frequency analysis). Processing does not link either, so
// the application binds them once the page exists.
#pragma once

struct WindowSetup;

void InstallCalcPageCreators(WindowSetup& setup);
