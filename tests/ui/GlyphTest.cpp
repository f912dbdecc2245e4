// Chinese text: every character the game's content uses has a glyph in the atlas, and the
// content check names the file, object and field of a character the font cannot show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ui/ContentGlyphs.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontSettings.h"
#include "engine/ui/UiContentCheck.h"
#include "engine/ui/Utf8.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;

// Checks the game's content against its UI font and sprite recipes. The first test scans the
// content for characters, builds an atlas from exactly that set and looks each one up again. The
// others run CheckUiContent on a folder and compare its formatted errors: two write a faulty scene
// beside a copy of the real `ui` folder, the last takes the source content as it is.
TEST(Glyphs, EveryCharacterTheContentUsesHasAGlyphInTheAtlas) {
    fs::path content = CHAINBREAK_SOURCE_CONTENT;
    engine::ui::FontSettings settings;
    ASSERT_TRUE(engine::ui::LoadFontSettings(content, settings).ok());
    engine::ui::ContentGlyphs glyphs = engine::ui::ScanContentGlyphs(content);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(glyphs.errors.empty()) << glyphs.errors.front().Format();
    std::set<char32_t> chars;
    for (const auto& [c, use] : glyphs.firstUse) chars.insert(c);
    // Printable ASCII runs from U+0020 to U+007E, 95 characters, so passing takes at least one
    // more.
    ASSERT_GT(chars.size(), 95u) << "printable ASCII and the content's own";
    engine::ui::FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Open(settings.font, settings.face, error)) << error;
    ASSERT_TRUE(atlas.Build(chars, 32, error)) << error;
    for (char32_t c : chars) {
        const auto& u = glyphs.firstUse.at(c);
        EXPECT_TRUE(atlas.Has(c)) << engine::ui::DescribeCodePoint(c) << " first used in " << u.file << ": " << u.objectPath << ": " << u.field;
    }
    // Only what is asked for is rasterised (ImGui adds at most its fallback and ellipsis).
    EXPECT_LE(atlas.glyphCount(), chars.size() + 2);
}

class ContentCheck : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to
        // a literal.
        char tmpl[] = "/tmp/chainbreak-glyphs-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "scenes");
        // Recursive, because the sprite recipes sit a level down in ui/sprites.
        fs::copy(fs::path(CHAINBREAK_SOURCE_CONTENT) / "ui", dir / "ui", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the scene is fully on disk
    // before a check reads it.
    void Scene(const std::string& text) { std::ofstream(dir / "scenes/Menu.json") << text; }
};

TEST_F(ContentCheck, NamesWhereACharacterWithoutAGlyphIsUsed) {
    // U+1F600 (an emoji) and U+E000 (private use): no glyph in the UI font.
    Scene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Title", "components": [{"type": "Text", "text": "开始 \uE000"}]},
        {"name": "Badge", "template": "Badge", "overrides": [
            {"path": "Label", "component": "Text", "field": "text", "value": "好 😀"}]}]}]})");
    engine::LoadResult r = engine::ui::CheckUiContent(dir);
    ASSERT_EQ(r.errors.size(), 2u) << r.Format();
    EXPECT_EQ(r.errors[0].Format(),
              "scenes/Menu.json: Canvas/Title: Text.text: U+E000 '\xEE\x80\x80' has no glyph in the UI font (wqy-microhei.ttc); it would not show");
    EXPECT_EQ(r.errors[1].Format(),
              "scenes/Menu.json: Canvas/Badge/Label: Text.text: U+1F600 '\xF0\x9F\x98\x80' has no glyph in the UI font (wqy-microhei.ttc); it would not show");
}

// Comparing the whole list also proves that "Coin" raises no error and that the order follows the
// scene.
TEST_F(ContentCheck, NamesSpritesThatNoRecipeMakes) {
    Scene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Icon", "components": [{"type": "Image", "sprite": "Coin"}]},
        {"name": "Oops", "components": [{"type": "Image", "sprite": "Coins"}]},
        {"name": "Stick", "components": [{"type": "VirtualJoystick", "knobSprite": "Knob"}]}]}]})");
    engine::LoadResult r = engine::ui::CheckUiContent(dir);
    std::vector<std::string> got;
    for (const auto& e : r.errors) got.push_back(e.Format());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "scenes/Menu.json: Canvas/Oops: Image.sprite: no sprite recipe named \"Coins\" in ui/sprites/*.json",
                       "scenes/Menu.json: Canvas/Stick: VirtualJoystick.knobSprite: no sprite recipe named \"Knob\" in ui/sprites/*.json",
                   }));
}

TEST_F(ContentCheck, TheGamesOwnContentIsClean) {
    engine::LoadResult r = engine::ui::CheckUiContent(CHAINBREAK_SOURCE_CONTENT);
    EXPECT_TRUE(r.ok()) << r.Format();
}

}  // namespace
}  // namespace ui_test
