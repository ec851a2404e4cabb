// Whether Tovrelle may start: only Falvora starts it, with its own arguments
// (if any) followed by the switch "-ana". The arguments behind the program
// name are joined by blanks and blanks around them removed; the result must
// be "-ana", or end with "-ana" as a word of its own after Falvora's
// arguments. Anything after the switch, or no switch, refuses the start.
#pragma once

#include <string>
#include <vector>

bool TovrelleArgumentsAccepted(const std::vector<std::string>& args);
