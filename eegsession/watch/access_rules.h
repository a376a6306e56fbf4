// Who may look at the live page. On the loopback address a request must name
// the server by a loopback name and its port in its Host header, so that a
// page elsewhere cannot reach it through a name of its own that it points at
// 127.0.0.1. Listening elsewhere, every request must carry the run's token,
// in the query or in the cookie the first good request sets.
#pragma once

#include <string>

extern const char* const TOKEN_COOKIE;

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
