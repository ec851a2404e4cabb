// What the activation and APD operations of rmcalc share in reading their
// parameters.
#pragma once

#include "processing/Params.h"

#include <string>

namespace actparams {

// `s` with its ASCII letters in lower case.
std::string Lower(std::string s);

// The 0/1 switch `name`; a usage error for any other value.
bool Flag(const processing::ParamValues& p, const std::string& name);

}  // namespace actparams
