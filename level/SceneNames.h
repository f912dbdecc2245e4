#pragma once
// The names of the level scenes in the build list (content/project.json).
#include <string>
#include <string_view>

namespace level {

inline constexpr std::string_view kTutorialScene = "Tutorial";
/// World scenes are "World 1" to "World 7"; after the last layout of world 7 the game goes
/// on in world 2 (world 1 is the gentle start and is never played again).
inline constexpr int kFirstWorld = 1;
inline constexpr int kLastWorld = 7;
inline constexpr int kWrapWorld = 2;
/// Layouts per world scene: the key "Level" runs 0..5.
inline constexpr int kLayoutsPerWorld = 6;

/// "World " followed by n in decimal.
inline std::string WorldSceneName(int n) { return "World " + std::to_string(n); }

}  // namespace level
