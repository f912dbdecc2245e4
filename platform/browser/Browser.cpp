/*
 * Checks an address, records it and hands it to whichever browser is in use. Open is the single
 * public way in: it logs and refuses what WhyNotWebAddress objects to, and only then calls the
 * subclass's Launch.
 */
#include "platform/browser/Browser.h"

#include <cctype>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/browser/DesktopBrowser.h"

namespace platform {

namespace {

constexpr std::size_t kMaxLength = 2048;  // longer is no link a game shows

/// The address as it may appear in a log line: control bytes written as \xNN.
std::string Printable(std::string_view s) {
    std::string out;
    // The cut counts input bytes, so a refused address of any length gives a short log line.
    for (char ch : s.substr(0, 200)) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7f) out += fmt::format("\\x{:02x}", u);
        else out += ch;
    }
    if (s.size() > 200) out += "...";
    return out;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

Browser* gInstalled = nullptr;

}  // namespace

std::string WhyNotWebAddress(std::string_view url) {
    if (url.empty()) return "the address is empty";
    if (url.size() > kMaxLength) return fmt::format("the address is longer than {} characters", kMaxLength);
    std::size_t rest;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return "only http:// and https:// addresses are opened";
    // Covers the whole address, not just the host. Bytes above 0x7f pass.
    for (char ch : url) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u <= 0x20 || u == 0x7f) return "the address contains a space or a control character";
    }
    if (rest == url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return "the address names no host";
    return {};
}

bool Browser::Open(const std::string& url) {
    std::string why = WhyNotWebAddress(url);
    if (!why.empty()) {
        spdlog::warn("browser: refused \"{}\": {}", Printable(url), why);
        return false;
    }
    opened_.push_back(url);
    return Launch(url);
}

Browser& TheBrowser() {
    static DesktopBrowser desktop;
    return gInstalled ? *gInstalled : desktop;
}

// Only the pointer is kept, so `b` must stay alive until another browser or null is set.
void SetBrowser(Browser* b) { gInstalled = b; }

}  // namespace platform
