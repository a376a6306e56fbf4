// Texts from the session's files as UTF-8. A text that is valid UTF-8 is kept
// as it is; any other is taken byte by byte as Windows-1252, what Notepad
// saves on the laboratory's machine, and converted. The five bytes
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD,
// the replacement character, so that no invisible control character reaches
// an EDF annotation or a page.
#pragma once

#include <string>

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const std::string& text);

std::string windows1252ToUtf8(const std::string& text);

// The text itself when it is valid UTF-8, otherwise its Windows-1252 reading.
std::string textAsUtf8(const std::string& text);
