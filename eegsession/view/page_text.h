// Text on the page: what comes from the session's files made safe and
// readable (converted to UTF-8, escaped, control characters shown), and the
// numbers written the same way by every build (no locale, no printf).
#pragma once

#include <string>

// Bytes from a file as page text: converted to UTF-8 the way the EDF export
// converts them, then escaped for an HTML text or attribute.
std::string fileText(const std::string& bytes);

// Text of our own (already UTF-8) escaped for HTML text or attribute values.
std::string escaped(const std::string& utf8);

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
