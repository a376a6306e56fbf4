/*
 * Turns the text of --reject into a limit in uV, or refuses it.
 */
#include "bands/rejection_option.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "bands/welch.h"

const VerbOption REJECT_OPTION = {nullptr, "--reject", "UV",
                                  "leave out every 2 s segment whose peak to peak exceeds UV microvolts"};

double rejectionLimit(const Invocation& invocation) {
    if (!invocation.has(REJECT_OPTION.longName)) return NO_REJECTION;
    const std::string& text = invocation.value(REJECT_OPTION.longName);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "100uV" fails at the u; the letters bar the hex, inf and
    // nan forms strtod accepts.
    const bool number = !text.empty() && end == text.c_str() + text.size() && errno != ERANGE &&
                        text.find_first_of("xXnNiI") == std::string::npos;
    // Zero is refused because it equals NO_REJECTION and would keep every segment.
    if (!number || !std::isfinite(value) || !(value > 0.0)) {
        throw CommandLineError{"--reject '" + text + "' is not a positive number of microvolts"};
    }
    return value;
}
