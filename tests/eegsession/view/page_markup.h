// Reading the view's page back in the tests: its elements by tag and class,
// their attributes, the texts of its SVG titles and the points of a path.
// Enough of HTML for the markup the page writes, not a general parser.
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

}  // namespace pagemarkup
