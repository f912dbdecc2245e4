/*
 * Converts single characters between UTF-8 bytes and code points without keeping state, so a
 * caller walks a string by calling the decoder while its index is below the string's size.
 */
#include "engine/ui/Utf8.h"

#include <fmt/format.h>

namespace engine::ui {

bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& out) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Length 0 means a stray continuation byte or a lead of 0xF8 and above. Stepping one byte
    // keeps the caller's loop moving.
    if (len == 0 || i + std::size_t(len) > s.size()) {
        ++i;
        return false;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + std::size_t(k));
        if ((cc >> 6) != 0x2) {
            // Only the lead is skipped, so the byte that broke the sequence is read again: E4 41
            // fails once, then yields 'A'.
            ++i;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    i += std::size_t(len);
    // C0 80 decodes to 0, below the two-byte minimum 0x80, and fails with both bytes consumed.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out = cp;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string DescribeCodePoint(char32_t cp) {
    std::string glyph;
    if (cp >= 0x20 && cp != 0x7F) AppendUtf8(glyph, cp);
    return glyph.empty() ? fmt::format("U+{:04X}", std::uint32_t(cp)) : fmt::format("U+{:04X} '{}'", std::uint32_t(cp), glyph);
}

}  // namespace engine::ui
