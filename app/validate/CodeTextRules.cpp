// The texts the game's code writes into labels at run time, which no content file holds:
// each character must have a glyph in the UI font (one it lacks is left out of the label)
// and be in the atlas from the start (a character found only while playing is added with a
// warning, a stall on the frame that first draws it).
#include <fmt/format.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/validate/ContentRules.h"
#include "engine/ui/ContentGlyphs.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontSettings.h"
#include "engine/ui/Utf8.h"

namespace app::validate {

namespace {

struct CodeText {
    const char* text;
    const char* what;
};

// Kept in step with the code that writes them (level/MainGame.cpp, level/MainMenu.cpp).
constexpr CodeText kCodeTexts[] = {
    {"关卡 0123456789", "the level label (\"关卡 N\")"},
    {"boss关卡", "the boss-fight caption of the next-level button"},
    {"加载中...", "the loading caption"},
    {"0123456789%", "the loading percentage"},
};

std::vector<char32_t> CodePoints(std::string_view s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < s.size())
        if (engine::ui::NextCodePoint(s, i, c)) out.push_back(c);
    return out;
}

}  // namespace

void CheckCodeTexts(const std::filesystem::path& contentDir, engine::LoadResult& out) {
    engine::ui::FontSettings settings;
    if (!engine::ui::LoadFontSettings(contentDir, settings).ok()) return;  // the engine's check reports the settings
    const engine::ui::ContentGlyphs glyphs = engine::ui::ScanContentGlyphs(contentDir);
    engine::ui::FontAtlas atlas;
    std::string error;
    if (!atlas.Open(settings.font, settings.face, error)) return;  // reported by the engine's check
    std::set<char32_t> all;
    for (const CodeText& t : kCodeTexts)
        for (char32_t c : CodePoints(t.text)) all.insert(c);
    if (!atlas.Build(all, 16, error)) return;
    const std::set<char32_t>& missingGlyph = atlas.unavailable();
    std::set<char32_t> reported;
    for (const CodeText& t : kCodeTexts) {
        for (char32_t c : CodePoints(t.text)) {
            if (reported.count(c)) continue;
            if (missingGlyph.count(c)) {
                reported.insert(c);
                out.errors.push_back({"ui/fonts.json", "-", "font",
                                      fmt::format("{} of {} (drawn by code) has no glyph in the UI font ({}); it would not show",
                                                  engine::ui::DescribeCodePoint(c), t.what, settings.font.filename().string())});
            } else if (!glyphs.firstUse.count(c)) {
                reported.insert(c);
                out.errors.push_back({"ui/fonts.json", "-", "extraText",
                                      fmt::format("{} of {} (drawn by code) is in no content text: list the text in extraText so the "
                                                  "atlas holds it from the start",
                                                  engine::ui::DescribeCodePoint(c), t.what)});
            }
        }
    }
}

}  // namespace app::validate
