#pragma once
// One run of the converter, from its arguments (UTF-8, args[0] the program's name) to its exit
// status.
#include <string>
#include <vector>

int Run(const std::vector<std::string>& args);
