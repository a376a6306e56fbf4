// Numbers as our tables and JSON write them: the shortest decimal that reads
// back as the same value, written by the standard library's to_chars, so no
// locale enters and every build writes the same bytes.
#pragma once

#include <string>

// The shortest text that reads back as the same double.
std::string numberText(double value);

// The shortest decimal that reads back as the same float.
std::string floatText(float value);
