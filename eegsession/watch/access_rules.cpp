// The Host check, Fetch Metadata, the token and its cookie.
#include "watch/access_rules.h"

#include <cctype>

#include "frame/messages.h"
#include "watch/platform.h"

// Decides which requests the watch page accepts, by their host, by the site they come from and by
// a token. makeToken creates the token, tokenCookie wraps it for the browser, tokenInCookies finds
// it again in a request's cookies, and sameToken compares the two. Nothing is kept between calls,
// so the caller must hold the token.
const char* const TOKEN_COOKIE = "watch_token";

namespace {

const std::size_t TOKEN_BYTES = 32;

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool isPlainHost(const std::string& host) {
    // The explicit length of 3 puts the NUL itself into the set; without it the string would stop
    // after "@".
    return !host.empty() && host.find_first_of(std::string("%@\0", 3)) == std::string::npos;
}

bool refusedAsOtherSite(const FetchMetadata& fetch, const std::string& method,
                        const std::string& path) {
    const std::string site = lowered(fetch.site);
    // Other values pass, including an empty one.
    if (site != "cross-site" && site != "same-site") return false;
    const bool opensThePage = method == "GET" && path == "/" && lowered(fetch.mode) == "navigate" &&
                              lowered(fetch.dest) == "document";
    return !opensThePage;
}

bool queryValue(const std::string& query, const std::string& name, std::string* value) {
    std::size_t start = 0;
    // A start equal to the size is still a valid position for compare; one beyond it would throw.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        // Comparing with the "=" keeps "to" from matching "token=xy". The first match wins, and
        // its value is returned undecoded.
        if (query.compare(start, name.size() + 1, name + "=") == 0) {
            *value = query.substr(start + name.size() + 1, end - start - name.size() - 1);
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool isLoopbackHost(const std::string& host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    // The port is required: for 8080, "localhost:8080" passes and "localhost" does not.
    if (host.size() <= suffix.size() ||
        host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string name = lowered(host.substr(0, host.size() - suffix.size()));
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool sameToken(const std::string& given, const std::string& expected) {
    // Differences are gathered over the whole expected length with no early exit, so the time
    // taken does not tell where the first one lies.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const char other = k < given.size() ? given[k] : '\0';
        difference |= static_cast<unsigned char>(other ^ expected[k]);
    }
    return difference == 0 && !expected.empty();
}

std::string tokenInCookies(const std::string& cookies) {
    const std::string name = std::string(TOKEN_COOKIE) + "=";
    std::size_t start = 0;
    while (start < cookies.size()) {
        while (start < cookies.size() && (cookies[start] == ' ' || cookies[start] == ';')) ++start;
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos) end = cookies.size();
        // Tested only where a cookie begins, so a longer name ending in the same letters does not
        // match.
        if (cookies.compare(start, name.size(), name) == 0) {
            return cookies.substr(start + name.size(), end - start - name.size());
        }
        start = end;
    }
    return std::string();
}

std::string tokenCookie(const std::string& token) {
    return std::string(TOKEN_COOKIE) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string makeToken() {
    unsigned char bytes[TOKEN_BYTES];
    // failOn must not return here, as the bytes would be unset.
    if (!systemRandomBytes(bytes, TOKEN_BYTES)) {
        failOn("", "the system's random source gave no token: " + systemErrorText());
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        // High half first: 0xA7 gives "a7", and 32 bytes give 64 characters.
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}
