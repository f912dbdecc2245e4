#pragma once
// A string drawn in the element's rectangle with the UI font (Chinese included). Only
// characters the font atlas holds are drawn; the atlas is built from every text in the
// content, and a character a running game asks for beyond those is added at the next frame
// drawn (and reported once), so nothing ever shows as a box.
#include <cstdint>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine::ui {

/// Where the text block sits in the rectangle.
enum class TextAnchor : std::int32_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Text final : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let the pointer through to what they label

    std::string text;      ///< UTF-8; "\n" breaks lines
    float fontSize = 40;   ///< line height, canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  ///< canvas units; 0 draws no outline
    bool wrap = true;        ///< break lines that are wider than the rectangle
    /// Shrink the size (down to half) until the block fits the rectangle.
    bool bestFit = false;
    float lineSpacing = 1;   ///< multiple of the line height

    static void Describe(TypeInfo<Text>& t);

private:
    friend class UiPainter;
    // What was last drawn: `text` without the characters the atlas lacks, for that atlas.
    std::string shown_;
    std::string shownFor_;
    std::uint32_t shownGeneration_ = 0;
};

}  // namespace engine::ui
