// Text on a page: the numbers written the same way by every build (no
// locale, no printf), and how wide a label draws. Whatever goes on a page
// goes out escaped, so this header brings the escaping along.
#pragma once

#include <string>

#include "formats/html_text.h"

// How wide the text draws at a font size of 1, roughly, for laying labels out.
double textWidthEm(const std::string& utf8);

// A value as the laboratory's files write it: four decimals with the
// trailing zeros trimmed ("0.4303", "0.5", "1", "0.0002"), never in
// scientific notation, however small or large.
std::string fourDecimals(double value);

// A marker value written as fourDecimals writes it.
std::string markerValueText(float value);

// A coordinate rounded to a tenth, without trailing zeros ("12.5", "3", "-0.5").
std::string coordinate(double value);

// Seconds as "h:mm:ss" (or "m:ss" under an hour).
std::string clockText(long long seconds);
