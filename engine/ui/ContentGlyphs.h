#pragma once
// The characters the content can show: every string in every JSON file under the content
// folder (scenes, templates, UI screens, ui/fonts.json's extraText), plus printable ASCII.
// The font atlas is built from exactly these, which keeps start-up fast with Chinese text.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"

namespace engine::ui {

/// Where a character was first seen.
struct TextUse {
    std::string file;        ///< relative to the content folder
    std::string objectPath;  ///< "Canvas/Panel/Title", or "-"
    std::string field;       ///< "Text.text", a key, or "-"
};

struct ContentGlyphs {
    std::map<char32_t, TextUse> firstUse;
    std::vector<ContentError> errors;  ///< unreadable files, malformed UTF-8
    std::size_t filesScanned = 0;
};

ContentGlyphs ScanContentGlyphs(const std::filesystem::path& contentDir);

}  // namespace engine::ui
