#pragma once
// The UI font: one face rasterised into a texture atlas of exactly the characters asked for
// (the content's, from ContentGlyphs), at one pixel size. Building needs no GL; the UI's
// renderer uploads the result. Characters asked for later (a string made by code) are added
// by a rebuild between frames; characters the font file lacks are remembered and left out of
// every string, so they never draw as boxes.
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ImFontAtlas;
struct ImFont;

namespace engine::ui {

class FontAtlas {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Reads the font file (kept in memory for rebuilds). False with `error` naming the file.
    bool Open(const std::filesystem::path& font, int face, std::string& error);
    bool opened() const { return !fontData_.empty(); }

    /// Builds the atlas for these characters at `pixelSize` (line height in pixels), and a
    /// copy at twice that for large text.
    /// Characters outside the font (or beyond U+FFFF) end up in unavailable().
    bool Build(const std::set<char32_t>& characters, float pixelSize, std::string& error);
    /// Builds again with the characters asked for since (RequestMissing) and a new size.
    bool Rebuild(float pixelSize, std::string& error);

    bool Has(char32_t c) const;
    /// Characters asked for that the font file has no glyph for.
    const std::set<char32_t>& unavailable() const { return unavailable_; }

    /// `utf8` with every character the atlas lacks left out. Characters the font may still
    /// have are queued for the next Rebuild (needsRebuild() then holds). Returns true when
    /// nothing was left out.
    bool Filter(std::string_view utf8, std::string& out);
    bool needsRebuild() const { return !requested_.empty(); }
    /// Characters asked for since the last build that it does not have yet.
    const std::set<char32_t>& requested() const { return requested_; }

    float pixelSize() const { return pixelSize_; }
    std::size_t glyphCount() const;
    /// Bumped by every build: cached layouts and textures follow it.
    std::uint32_t generation() const { return generation_; }
    double lastBuildMilliseconds() const { return buildMs_; }

    /// Alpha coverage, one byte per texel, rows from the top; valid until the next build.
    const unsigned char* pixels(int& width, int& height) const;

    ImFontAtlas* imgui() const { return atlas_.get(); }
    ImFont* font() const { return font_; }
    /// The copy of the face to draw text of this line height (pixels) with.
    ImFont* FontFor(float pixels) const;
    /// The large copy is rasterised at this multiple of pixelSize().
    static constexpr float kLargeFactor = 2;

private:
    bool BuildNow(std::string& error);
    std::vector<unsigned char> fontData_;
    int face_ = 0;
    std::unique_ptr<ImFontAtlas> atlas_;
    ImFont* font_ = nullptr;
    ImFont* large_ = nullptr;
    std::set<char32_t> characters_;   ///< in the atlas or asked for
    std::set<char32_t> requested_;    ///< asked for since the last build
    std::set<char32_t> unavailable_;  ///< not in the font file
    std::vector<unsigned short> ranges_;  ///< ImGui's glyph ranges; must outlive the font
    float pixelSize_ = 0;
    std::uint32_t generation_ = 0;
    double buildMs_ = 0;
};

}  // namespace engine::ui
