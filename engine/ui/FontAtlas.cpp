#include "engine/ui/FontAtlas.h"

#include <imgui.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "engine/ui/Utf8.h"

namespace engine::ui {

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Open(const std::filesystem::path& font, int face, std::string& error) {
    std::ifstream in(font, std::ios::binary | std::ios::ate);
    if (!in) {
        error = fmt::format("UI font {} cannot be read (Debian's fonts-wqy-microhei installs it)", font.string());
        return false;
    }
    // In one read: the collection is about 5 MB.
    std::streamoff size = in.tellg();
    fontData_.resize(size > 0 ? std::size_t(size) : 0);
    in.seekg(0);
    if (size > 0) in.read(reinterpret_cast<char*>(fontData_.data()), size);
    if (!in || fontData_.size() < 12) {
        error = fmt::format("UI font {} is empty or truncated", font.string());
        fontData_.clear();
        return false;
    }
    face_ = face;
    return true;
}

bool FontAtlas::Build(const std::set<char32_t>& characters, float pixelSize, std::string& error) {
    characters_ = characters;
    requested_.clear();
    pixelSize_ = pixelSize;
    return BuildNow(error);
}

bool FontAtlas::Rebuild(float pixelSize, std::string& error) {
    characters_.insert(requested_.begin(), requested_.end());
    requested_.clear();
    pixelSize_ = pixelSize;
    return BuildNow(error);
}

bool FontAtlas::BuildNow(std::string& error) {
    if (fontData_.empty()) {
        error = "UI font not opened";
        return false;
    }
    auto t0 = std::chrono::steady_clock::now();
    // Ranges of consecutive characters, as ImGui takes them: [first, last] pairs, 0-ended.
    ranges_.clear();
    for (auto it = characters_.begin(); it != characters_.end();) {
        char32_t first = *it, last = *it;
        if (first > 0xFFFF) break;  // ImGui's characters are 16-bit in this build
        for (++it; it != characters_.end() && *it == last + 1 && *it <= 0xFFFF; ++it) last = *it;
        ranges_.push_back(static_cast<unsigned short>(first));
        ranges_.push_back(static_cast<unsigned short>(last));
    }
    ranges_.push_back(0);

    atlas_ = std::make_unique<ImFontAtlas>();
    // No mouse cursors; baked thin lines stay (they make anti-aliased outlines cheap).
    atlas_->Flags |= ImFontAtlasFlags_NoMouseCursors;
    atlas_->TexDesiredWidth = 2048;
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // kept here for rebuilds
    cfg.FontNo = face_;
    // One horizontal sample: glyphs are drawn near or below their rasterised size, where the
    // third sample buys nothing visible and doubles the build time and the texture.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    const ImWchar* ranges = reinterpret_cast<const ImWchar*>(ranges_.data());
    font_ = atlas_->AddFontFromMemoryTTF(fontData_.data(), int(fontData_.size()), pixelSize_, &cfg, ranges);
    // Titles and big numbers come from a second copy at twice the size, so they stay sharp
    // (outlines especially) instead of being the small glyphs blown up.
    large_ = atlas_->AddFontFromMemoryTTF(fontData_.data(), int(fontData_.size()), pixelSize_ * kLargeFactor, &cfg, ranges);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (!font_ || !large_ || !atlas_->Build()) {
        error = fmt::format("the UI font could not be rasterised at {} px (face {} of the file)", pixelSize_, face_);
        font_ = large_ = nullptr;
        return false;
    }
    atlas_->GetTexDataAsAlpha8(&px, &w, &h);
    // What the font turned out not to have (ImGui skips such characters silently).
    for (char32_t c : characters_)
        if (c > 0xFFFF || !font_->FindGlyphNoFallback(static_cast<ImWchar>(c))) unavailable_.insert(c);
    // A character that has no glyph falls back to nothing visible, never to a box.
    for (ImFont* f : {font_, large_}) {
        f->FallbackChar = static_cast<ImWchar>(' ');
        f->FallbackGlyph = f->FindGlyphNoFallback(' ');
        if (f->FallbackGlyph) f->FallbackAdvanceX = f->FallbackGlyph->AdvanceX;
    }
    ++generation_;
    buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

bool FontAtlas::Has(char32_t c) const {
    return font_ && c <= 0xFFFF && font_->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

ImFont* FontAtlas::FontFor(float pixels) const {
    // Past about 1.4 times the small size the large copy is the closer one (downscaled a
    // little rather than upscaled a lot).
    return pixels > pixelSize_ * 1.4f && large_ ? large_ : font_;
}

std::size_t FontAtlas::glyphCount() const { return font_ ? std::size_t(font_->Glyphs.Size) : 0; }

bool FontAtlas::Filter(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    bool complete = true;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t cp = 0;
        if (!NextCodePoint(s, i, cp)) {
            complete = false;
            continue;
        }
        if (cp == '\n' || Has(cp)) {
            out.append(s.substr(at, i - at));
            continue;
        }
        complete = false;
        if (!unavailable_.count(cp) && !characters_.count(cp)) requested_.insert(cp);
    }
    return complete;
}

const unsigned char* FontAtlas::pixels(int& width, int& height) const {
    width = height = 0;
    if (!atlas_ || !atlas_->TexPixelsAlpha8) return nullptr;
    width = atlas_->TexWidth;
    height = atlas_->TexHeight;
    return atlas_->TexPixelsAlpha8;
}

}  // namespace engine::ui
