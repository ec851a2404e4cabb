// Whether Tovrelle may start: only Falvora starts it, with the one argument
// "-ana". The arguments behind the program name are joined by blanks, blanks
// around them removed, and the result must be exactly "-ana".
#pragma once

#include <string>
#include <vector>

bool TovrelleArgumentsAccepted(const std::vector<std::string>& args);
