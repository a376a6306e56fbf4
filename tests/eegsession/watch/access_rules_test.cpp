// Who may look: the Host names that reach the loopback server, the token's
// comparison and its cookie.
#include "watch/access_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Shared by the tests of isLoopbackHost and isPlainHost, so allowed means whatever the function
// under test returns.
struct HostCase {
    const char* host;
    bool allowed;
};

TEST(AccessRules, OnlyLoopbackNamesWithThePortPass) {
    // Name and port must both match in full. Ports 875 and 87500 catch a comparison that stops at
    // the shorter text, the names with additions before or after catch a substring search, and
    // even a trailing space is refused. Letter case does not matter.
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
    // Keeps the length at 32 by putting a zero byte in place of one character, so the length alone
    // cannot give the mismatch away.
    EXPECT_FALSE(sameToken(token.substr(0, 16) + std::string(1, '\0') + token.substr(17), token));
    // Two empty tokens are equal as strings yet do not match, so a server without a token lets
    // nobody in on an empty one.
    EXPECT_FALSE(sameToken("", ""));
}

// The name must begin a cookie: a longer name ending in it, or the same text inside another
// cookie's value, finds nothing. Nothing found is the empty string, which sameToken refuses.
TEST(AccessRules, TheCookieIsFoundAmongOthers) {
    EXPECT_EQ(tokenInCookies("watch_token=abc"), "abc");
    EXPECT_EQ(tokenInCookies("a=1; watch_token=abc; b=2"), "abc");
    EXPECT_EQ(tokenInCookies("xwatch_token=abc"), "");
    EXPECT_EQ(tokenInCookies("a=watch_token=abc"), "");
    EXPECT_EQ(tokenInCookies(""), "");
    const std::string cookie = tokenCookie("abc");
    EXPECT_EQ(cookie.rfind("watch_token=abc;", 0), 0u) << cookie;
    // HttpOnly keeps page scripts from reading the cookie, and SameSite=Strict keeps the browser
    // from sending it with requests that other sites start.
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
}

// This looks at the form alone, so an unrelated name passes; a percent sign, an at sign, a zero
// byte or an empty host is refused.
TEST(AccessRules, AHostIsComparedAsSentAndRefusedWhenItCouldBeDecoded) {
    const HostCase cases[] = {
        {"127.0.0.1:8750", true}, {"zq9.example", true},    {"[::1]:8750", true},
        {"", false},              {"127.0.0.1%3a8750", false}, {"%31%32%37.0.0.1:8750", false},
        {"zq9@127.0.0.1:8750", false}, {"127.0.0.1:8750@zq9", false},
    };
    for (const HostCase& c : cases) EXPECT_EQ(isPlainHost(c.host), c.allowed) << c.host;
    // The length is given because a plain literal would end at the zero byte: 14 characters, the
    // zero and 3 more make 18.
    EXPECT_FALSE(isPlainHost(std::string("127.0.0.1:8750\0zq9", 18)));
    EXPECT_FALSE(isPlainHost(std::string("\0", 1)));
}

// The first three fields take the values browsers send in the Sec-Fetch-Site, Sec-Fetch-Mode and
// Sec-Fetch-Dest headers; an empty text stands for none.
struct SiteCase {
    const char* site;
    const char* mode;
    const char* dest;
    const char* method;
    const char* path;
    bool refused;
};

// From another site only a GET navigation of a whole document to "/" passes, whatever the letter
// case. Most refused rows change one part of that, such as the path, the destination or the
// method. A request without these values is let through.
TEST(AccessRules, AnotherSiteMayOnlyOpenThePage) {
    const SiteCase cases[] = {
        {"", "", "", "GET", "/events", false},
        {"same-origin", "cors", "empty", "GET", "/events", false},
        {"none", "navigate", "document", "GET", "/", false},
        {"cross-site", "navigate", "document", "GET", "/", false},
        {"same-site", "navigate", "document", "GET", "/", false},
        {"CROSS-SITE", "Navigate", "Document", "GET", "/", false},
        {"cross-site", "no-cors", "empty", "GET", "/events", true},
        {"same-site", "cors", "empty", "GET", "/state.json", true},
        {"cross-site", "navigate", "document", "GET", "/state.json", true},
        {"cross-site", "navigate", "iframe", "GET", "/", true},
        {"cross-site", "navigate", "", "GET", "/", true},
        {"cross-site", "", "document", "GET", "/", true},
        {"cross-site", "navigate", "document", "HEAD", "/", true},
        {"cross-site", "navigate", "document", "POST", "/", true},
        {"Same-Site", "no-cors", "script", "GET", "/watch.js", true},
    };
    for (const SiteCase& c : cases) {
        EXPECT_EQ(refusedAsOtherSite({c.site, c.mode, c.dest}, c.method, c.path), c.refused)
            << c.site << " " << c.mode << " " << c.dest << " " << c.method << " " << c.path;
    }
}

// The value comes back undecoded, so "d%41" stays as it is. The result tells an empty value, which
// is found, from a name without an equals sign, which is not.
TEST(AccessRules, AQueryValueIsFoundByItsWholeName) {
    std::string value = "unset";
    EXPECT_TRUE(queryValue("token=abc", "token", &value));
    EXPECT_EQ(value, "abc");
    EXPECT_TRUE(queryValue("a=1&token=d%41&b=2", "token", &value));
    EXPECT_EQ(value, "d%41");
    EXPECT_TRUE(queryValue("token=", "token", &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(queryValue("xtoken=abc", "token", &value));
    EXPECT_FALSE(queryValue("a=token=abc", "token", &value));
    EXPECT_FALSE(queryValue("tokens=abc&token", "token", &value));
    EXPECT_FALSE(queryValue("", "token", &value));
}

TEST(AccessRules, TokensAreLongAndNeverRepeat) {
    std::set<std::string> seen;
    for (int k = 0; k < 64; ++k) {
        const std::string token = makeToken();
        // A hex digit carries four bits, so 128 bits need at least 32 characters.
        ASSERT_GE(token.size() * 4, 128u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    // The set drops duplicates, so 64 entries mean that no two of the 64 tokens were equal.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
