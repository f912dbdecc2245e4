#pragma once
// How the UI font is made, from content/ui/fonts.json (every key optional):
//
//   {"font": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 0,
//    "atlasSize": 64,
//    "extraText": ["加载中...", "boss关卡"]}
//
// `atlasSize` is the line height, in canvas units, that glyphs are rasterised for (times the
// window's canvas scale gives pixels): text near that size is sharpest, smaller text is
// scaled down. `extraText` lists strings that code draws without their being in content, so
// their characters are in the atlas from the start.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"

namespace engine::ui {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct FontSettings {
    std::filesystem::path font = kDefaultFontPath;
    int face = 0;           ///< index inside a font collection (.ttc)
    float atlasSize = 64;   ///< canvas units
    std::vector<std::string> extraText;
};

/// Reads contentDir/ui/fonts.json; a missing file leaves the defaults. A relative font path
/// is relative to the content folder.
LoadResult LoadFontSettings(const std::filesystem::path& contentDir, FontSettings& out);

}  // namespace engine::ui
