// Who may look at the live page. Every request names the server in one Host
// header, taken as sent. On the loopback address that name must be a
// loopback name with its port, so that a page elsewhere cannot reach it
// through a name of its own that it points at 127.0.0.1. Listening
// elsewhere, every request must carry the run's token, in the query or in
// the cookie the first good request sets. And a browser's request that says
// it comes from another site is refused, but for a link to the page itself.
#pragma once

#include <string>

extern const char* const TOKEN_COOKIE;

// A Host value that can be compared as sent: not empty, without '%' (no
// decoding is ever done), NUL or '@'.
bool isPlainHost(const std::string& host);

// The Fetch Metadata a browser sends with a request; empty when not sent.
struct FetchMetadata {
    std::string site;  // Sec-Fetch-Site
    std::string mode;  // Sec-Fetch-Mode
    std::string dest;  // Sec-Fetch-Dest
};

// Whether a request from another site (cross-site or same-site) is refused:
// every one is, but a top-level navigation (GET "/") that opens the page.
bool refusedAsOtherSite(const FetchMetadata& fetch, const std::string& method,
                        const std::string& path);

// The value of `name` in a query ("a=1&token=..."), as sent; false without it.
bool queryValue(const std::string& query, const std::string& name, std::string* value);

// "127.0.0.1:PORT", "localhost:PORT" or "[::1]:PORT".
bool isLoopbackHost(const std::string& host, int port);

// Whether `given` is `expected`, in a time that depends on `expected` alone.
bool sameToken(const std::string& given, const std::string& expected);

// The value of the token cookie in a Cookie header, or empty.
std::string tokenInCookies(const std::string& cookies);

// The Set-Cookie value that hands `token` to the browser.
std::string tokenCookie(const std::string& token);

// 256 bits from the system's random source as 64 hexadecimal digits; throws
// SessionError when the source fails.
std::string makeToken();
