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

// A marker value as the shortest decimal that reads back as the same float.
std::string markerValueText(float value);

// A coordinate rounded to a tenth, without trailing zeros ("12.5", "3", "-0.5").
std::string coordinate(double value);

// Seconds as "h:mm:ss" (or "m:ss" under an hour).
std::string clockText(long long seconds);
