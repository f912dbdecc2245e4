#pragma once
// UTF-8 decoding for the text path: strict, so broken bytes in content are found and named.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::ui {

/// Decodes the code point at `i` and moves `i` past it. False (with `i` moved past the bad
/// byte) for malformed, overlong or surrogate sequences.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& out);
void AppendUtf8(std::string& out, char32_t cp);
/// "U+4E2D '中'" for messages.
std::string DescribeCodePoint(char32_t cp);

}  // namespace engine::ui
