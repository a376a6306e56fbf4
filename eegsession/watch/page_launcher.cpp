// The launcher file: written whole before the browser is started, and
// removed by the watching loop.
#include "watch/page_launcher.h"

#include <cstdio>
#include <system_error>

#include "watch/platform.h"

namespace fs = std::filesystem;

namespace {

// Hands the browser either the address itself or, when it holds a token, the path of a private
// page leading there. file_ names that page until remove() clears it; a failed open(),
// removeWhenDue() and the destructor all end in remove(). The watching loop has to call
// removeWhenDue(), as no timer runs here.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string launcherPage(const std::string& url) {
    const std::string href = escaped(url);
    // The address stands in two quoted attributes, so both take the escaped form. The link serves
    // a browser that does not follow the refresh.
    return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url=" + href + "\">\n"
           "<title>eegsession watch</title>\n<p><a href=\"" + href + "\">eegsession watch</a></p>\n";
}

PageLauncher::~PageLauncher() { remove(); }

bool PageLauncher::open(const std::string& url, bool holdsToken) {
    if (!holdsToken) return openInBrowser(url);
    std::FILE* file = createPrivateTemp(".html", &file_);
    if (file == nullptr) return false;
    const std::string page = launcherPage(url);
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    // fclose comes first so that it runs even after a failed write; buffered bytes may also fail
    // only there.
    if (std::fclose(file) != 0 || !written) {
        remove();
        return false;
    }
    // The browser reads the file after openInBrowser() has returned, so a success leaves it in
    // place for a while.
    removeAt_ = std::chrono::steady_clock::now() + LAUNCHER_LIFE;
    if (openInBrowser(file_.string())) return true;
    remove();
    return false;
}

void PageLauncher::removeWhenDue(std::chrono::steady_clock::time_point now) {
    if (!file_.empty() && now >= removeAt_) remove();
}

void PageLauncher::remove() {
    if (file_.empty()) return;
    // Errors are dropped because the destructor comes through here and must not throw.
    std::error_code ignored;
    fs::remove(file_, ignored);
    file_.clear();
}
