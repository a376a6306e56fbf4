// Text for an HTML page, ours or from the session's files: converted to
// UTF-8, escaped for a text or an attribute value, control characters shown
// as their Unicode pictures so that they neither vanish nor reach the markup.
#pragma once

#include <string>

// Bytes from a file as page text: converted to UTF-8 the way the EDF export
// converts them, then escaped for an HTML text or attribute.
std::string fileText(const std::string& bytes);

// Text of our own (already UTF-8) escaped for HTML text or attribute values.
std::string escaped(const std::string& utf8);
