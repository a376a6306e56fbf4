// Reading the view's page back in the tests: its elements by tag and class,
// their attributes, the texts of its SVG titles and the points of a path, and
// the page with the text from the files made neutral, to show that text never
// becomes markup. Enough of HTML for the markup the page writes, not a general
// parser. Header-only and free of GoogleTest, so the page's fuzz target uses
// it too.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pagemarkup {

// Every start tag `<tag ...>` whose class attribute starts with `classPrefix`,
// each with the text up to the matching end tag (or the tag alone when it
// closes itself).
inline std::vector<std::string> elements(const std::string& html, const std::string& tag,
                                         const std::string& classPrefix) {
    std::vector<std::string> found;
    const std::string open = "<" + tag + " class=\"" + classPrefix;
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t tagEnd = html.find('>', at);
        if (tagEnd == std::string::npos) break;
        if (html[tagEnd - 1] == '/') {
            found.push_back(html.substr(at, tagEnd + 1 - at));
            continue;
        }
        const std::string close = "</" + tag + ">";
        const std::size_t end = html.find(close, tagEnd);
        found.push_back(html.substr(at, end == std::string::npos ? std::string::npos
                                                                 : end + close.size() - at));
    }
    return found;
}

inline std::string attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + key.size();
    return element.substr(from, element.find('"', from) - from);
}

inline double number(const std::string& element, const std::string& name) {
    return std::strtod(attribute(element, name).c_str(), nullptr);
}

// The texts between <title> and </title>, in order.
inline std::vector<std::string> titles(const std::string& html) {
    std::vector<std::string> found;
    const std::string open = "<title>", close = "</title>";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        const std::size_t end = html.find(close, at);
        found.push_back(html.substr(at + open.size(), end - at - open.size()));
        at = end;
    }
    return found;
}

struct Point {
    double x;
    double y;
    bool startsRun;  // an M, not an L
};

// The points of a path written as M/L commands with absolute "x y" pairs.
inline std::vector<Point> pathPoints(const std::string& d) {
    std::vector<Point> points;
    const char* p = d.c_str();
    while (*p != '\0') {
        if (*p == 'M' || *p == 'L') {
            const bool move = *p == 'M';
            char* end = nullptr;
            const double x = std::strtod(p + 1, &end);
            const double y = std::strtod(end, &end);
            points.push_back(Point{x, y, move});
            p = end;
        } else {
            ++p;
        }
    }
    return points;
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The characters that would be markup in a text or an attribute value.
inline bool isMarkupCharacter(char c) {
    return c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// Text from a file with every markup character replaced by 'x': drawn, it
// must give the same page as the text itself, except that each escape of a
// markup character stands where the 'x' does (see entitiesAsX).
inline std::string neutral(std::string text) {
    for (char& c : text) {
        if (isMarkupCharacter(c)) c = 'x';
    }
    return text;
}

// The page with the five escapes the page writes each turned into one 'x'.
// An escaped page of hostile text then equals the page of its neutral text;
// a markup character that escaped, or an escape missed, leaves a difference.
inline std::string entitiesAsX(const std::string& html) {
    static const char* const kEscapes[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
    std::string out;
    out.reserve(html.size());
    for (std::size_t at = 0; at < html.size();) {
        bool replaced = false;
        for (const char* escape : kEscapes) {
            const std::size_t length = std::char_traits<char>::length(escape);
            if (html.compare(at, length, escape) == 0) {
                out += 'x';
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += html[at++];
    }
    return out;
}

// Where two pages first differ, with a little context, for a failure's message.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": \"" + a.substr(from, 100) + "\" against \"" +
           b.substr(from, 100) + "\"";
}

}  // namespace pagemarkup
