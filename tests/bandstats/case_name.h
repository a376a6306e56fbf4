// Readable names for table-driven cases: "half invalid is invalid" becomes
// HalfInvalidIsInvalid, so each case shows by name in the test list.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

inline std::string identifierOf(const char* what) {
    std::string name;
    bool startWord = true;
    for (const char* p = what; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            name += static_cast<char>(startWord ? std::toupper(c) : c);
            startWord = false;
        } else {
            startWord = true;
        }
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P over a table whose rows have a `what`.
struct NameByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return identifierOf(info.param.what);
    }
};
