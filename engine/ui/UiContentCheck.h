#pragma once
// The UI's part of checking content (chainbreak-validate): the font settings, every sprite
// recipe, every sprite a scene or template names, and every character any content text uses
// having a glyph in the UI font. Each problem names file, object path and field.
#include <filesystem>

#include "engine/core/ContentError.h"

namespace engine::ui {

LoadResult CheckUiContent(const std::filesystem::path& contentDir);

}  // namespace engine::ui
