// Reading one decimal integer from a file the way "%d" reads it (white space,
// a sign, digits), but with a defined result for every input: a number that
// does not fit a signed 32-bit integer is read whole and said to be out of
// range, where std::fscanf's "%d" would give no defined value at all.
#pragma once

#include <cstdio>

enum IntegerScan { INTEGER_READ, INTEGER_OUT_OF_RANGE, INTEGER_NONE, INTEGER_END };

// INTEGER_END: the input ended before anything but white space.
// INTEGER_NONE: no digits; the character that is not one is left unread.
// Otherwise every digit is consumed and the first character after them is
// left unread; `value` is set only for INTEGER_READ.
IntegerScan scanInteger(std::FILE* file, int* value);
