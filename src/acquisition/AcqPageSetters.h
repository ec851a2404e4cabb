// The setters of the Acquisition page's settings by sequence keyword
// (camera_type, sampling, se_mode, ...): each checks a value text and puts it
// into the page's controls so that the next fill of the records picks it up.
#pragma once

#include "acquisition/AcqPageModel.h"

#include <string>
#include <vector>

// 1 accepted, 0 rejected (the page is unchanged), -1 for a keyword that is
// not a setting. load_setup and save_setup are not setters (they use files).
int ApplyAcquisitionSetting(AcqPageModel& page, const std::string& keyword, const std::string& value);
// The keywords ApplyAcquisitionSetting knows.
const std::vector<std::string>& AcquisitionSettingKeywords();
