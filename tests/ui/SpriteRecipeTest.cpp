// Sprite recipes: bad ones are named by file, sprite and key, and left out; good ones keep
// their shapes. The game's own recipes all load.
#include <gtest/gtest.h>

#include "engine/ui/SpriteLibrary.h"

namespace ui_test {
namespace {

using nlohmann::json;

// Each recipe is loaded as sprite "S" beside a valid sprite "Good" in one document, which shows
// that an error costs only the sprite it belongs to.
TEST(SpriteRecipes, BadRecipesAreNamedAndLeftOut) {
    struct Case {
        const char* recipe;
        const char* error;
    };
    // The expected text is compared whole: file, sprite, key path, then the reason. A fault inside
    // a shape carries its index, as in shapes[0].radius, while one in the recipe itself names just
    // the key, such as size or slice.
    const Case cases[] = {
        {R"({"size": [0, 10], "shapes": []})", "f.json: S: size: expected [width, height], both above 0"},
        {R"({"shapes": [{"circle": [5, 5], "fill": "#FFFFFF"}]})", "f.json: S: shapes[0].radius: missing"},
        {R"({"shapes": [{"circle": [5, 5], "radius": 3, "fill": "#12345"}]})",
         "f.json: S: shapes[0].fill: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1"},
        {R"({"shapes": [{"blob": [1, 2]}]})", "f.json: S: shapes[0]: names no shape (rect, circle, ellipse, star, polygon, line, arc)"},
        {R"({"shapes": [{"line": [[0, 0], [1, 1]], "fill": "#FFFFFF"}]})", "f.json: S: shapes[0].fill: a line or arc is only stroked"},
        {R"({"shapes": [{"rect": [0, 0, 5, 5]}]})", "f.json: S: shapes[0]: needs \"fill\" or \"stroke\""},
        {R"({"size": [10, 10], "slice": [6, 0, 6, 0], "shapes": []})",
         "f.json: S: slice: expected [left, bottom, right, top], each ≥ 0 and fitting the size"},
        {R"({"shapes": [], "colour": 1})", "f.json: S: colour: unknown key (size, slice, shapes)"},
    };
    for (const Case& c : cases) {
        // A new library for each case, because every case adds the same two names and a name
        // already present is refused.
        engine::ui::SpriteLibrary lib;
        engine::LoadResult r = lib.Add(json{{"S", json::parse(c.recipe)}, {"Good", json::parse(R"({"shapes": [{"rect": [0, 0, 1, 1], "fill": "#FFFFFF"}]})")}}, "f.json");
        // ASSERT rather than EXPECT, since the next line indexes the first error. Exactly one is
        // wanted, so a bad key must not set off follow-on errors.
        ASSERT_EQ(r.errors.size(), 1u) << c.recipe << "\n" << r.Format();
        EXPECT_EQ(r.errors[0].Format(), c.error);
        EXPECT_EQ(lib.Find("S"), nullptr);
        EXPECT_NE(lib.Find("Good"), nullptr) << "the rest of the file loads";
    }
}

TEST(SpriteRecipes, ConcaveShapesAreTriangulatedAndConvexOnesAreNot) {
    engine::ui::SpriteLibrary lib;
    ASSERT_TRUE(lib.Add(json::parse(R"({"Star": {"shapes": [{"star": [50, 50], "radius": 40, "inner": 15, "points": 5, "fill": "#FFFFFF"}]},
                                        "Dot": {"shapes": [{"circle": [50, 50], "radius": 40, "fill": "#FFFFFF"}]}})"),
                        "f.json")
                    .ok());
    const auto& star = lib.Find("Star")->shapes[0];
    EXPECT_FALSE(star.convex);
    // Five points give five outer and five inner corners, so 10 vertices. Ear clipping leaves n -
    // 2 = 8 triangles of three indices each, 24 in all.
    EXPECT_EQ(star.triangles.size(), 3u * (10 - 2)) << "an ear-clipped decagon";
    EXPECT_TRUE(lib.Find("Dot")->shapes[0].convex);
}

TEST(SpriteRecipes, TheGamesRecipesAllLoadAndNamesAreUnique) {
    engine::ui::SpriteLibrary lib;
    engine::LoadResult r = lib.Load(CHAINBREAK_SOURCE_CONTENT);
    EXPECT_TRUE(r.ok()) << r.Format();
    for (const char* name : {"Coin", "Star", "ArrowDown", "Card", "Panel", "BarBack", "BarFill", "ButtonGreen", "JoystickBase", "JoystickKnob"})
        EXPECT_NE(lib.Find(name), nullptr) << name;
    // The recipe is valid in itself and comes from another file name; it fails because "Coin" was
    // already loaded above.
    EXPECT_FALSE(lib.Add(json::parse(R"({"Coin": {"shapes": [{"rect": [0, 0, 1, 1], "fill": "#FFFFFF"}]}})"), "extra.json").ok());
}

}  // namespace
}  // namespace ui_test
