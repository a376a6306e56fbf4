// Who may look: the Host names that reach the loopback server, the token's
// comparison and its cookie.
#include "watch/access_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Pins down the rules that decide who gets an answer: a Host value must be a loopback name joined
// to the exact port, a token must match over its full length, and the cookie that carries the
// token must be found by its whole name. The tests call the functions directly, with no server
// running, so a failure points at the rule and not at the HTTP layer.
struct HostCase {
    const char* host;
    bool allowed;
};

TEST(AccessRules, OnlyLoopbackNamesWithThePortPass) {
    // Ports 87500 and 875 catch a comparison by prefix in either direction; the leading x and the
    // trailing space catch a search inside the text.
    const HostCase cases[] = {
        {"127.0.0.1:8750", true},       {"localhost:8750", true},   {"LocalHost:8750", true},
        {"[::1]:8750", true},           {"127.0.0.1", false},       {"localhost", false},
        {"127.0.0.1:8751", false},      {"127.0.0.1:87500", false}, {"127.0.0.1:875", false},
        {"evil.example:8750", false},   {"localhost.evil:8750", false},
        {"127.0.0.1.evil:8750", false}, {"", false},                {":8750", false},
        {"127.0.0.2:8750", false},      {"0.0.0.0:8750", false},    {"[::1]", false},
        {"x127.0.0.1:8750", false},     {"127.0.0.1:8750 ", false},
    };
    for (const HostCase& c : cases) EXPECT_EQ(isLoopbackHost(c.host, 8750), c.allowed) << c.host;
}

TEST(AccessRules, TheTokenMustMatchWhole) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(sameToken(token, token));
    EXPECT_FALSE(sameToken("", token));
    EXPECT_FALSE(sameToken(token.substr(0, 31), token));
    EXPECT_FALSE(sameToken(token + "0", token));
    EXPECT_FALSE(sameToken("1123456789abcdef0123456789abcdef", token));
    EXPECT_FALSE(sameToken("0123456789abcdef0123456789abcdee", token));
    // The NUL replaces the character at index 16 and the length stays 32, so only the content can
    // tell the two apart.
    EXPECT_FALSE(sameToken(token.substr(0, 16) + std::string(1, '\0') + token.substr(17), token));
    // Equal as strings, yet refused: an unset token must not admit a request that brings none.
    EXPECT_FALSE(sameToken("", ""));
}

TEST(AccessRules, TheCookieIsFoundAmongOthers) {
    EXPECT_EQ(tokenInCookies("watch_token=abc"), "abc");
    EXPECT_EQ(tokenInCookies("a=1; watch_token=abc; b=2"), "abc");
    EXPECT_EQ(tokenInCookies("xwatch_token=abc"), "");
    EXPECT_EQ(tokenInCookies("a=watch_token=abc"), "");
    EXPECT_EQ(tokenInCookies(""), "");
    const std::string cookie = tokenCookie("abc");
    EXPECT_EQ(cookie.rfind("watch_token=abc;", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
}

TEST(AccessRules, TokensAreLongAndNeverRepeat) {
    std::set<std::string> seen;
    for (int k = 0; k < 64; ++k) {
        const std::string token = makeToken();
        // A hex digit carries 4 bits, so 128 bits need at least 32 characters.
        ASSERT_GE(token.size() * 4, 128u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
