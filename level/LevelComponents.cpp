/*
 * Registers the level's enum names and its five component classes, each under the name that scenes
 * and by-name lookups use.
 */
#include "level/LevelComponents.h"

#include "engine/core/TypeInfo.h"
#include "level/MainCamera.h"
#include "level/MainGame.h"
#include "level/MainGuide.h"
#include "level/MainMenu.h"
#include "level/ScreenPlaceholder.h"

namespace level {

void RegisterLevelComponents() {
    // Set before any registration, so a repeated call returns at once and no class is registered
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    engine::DescribeEnum<MainGame::Type>(
        {"Nothing", "Normal", "Boss_Dive", "Boss_Swat", "Boss_Ghost", "Boss_Helicopter", "Boss_Trawl", "Boss_Summons"});
    engine::Types().Register<MainMenu>("MainMenu");
    engine::Types().Register<MainGame>("MainGame");
    engine::Types().Register<MainGuide>("MainGuide");
    engine::Types().Register<MainCamera>("MainCamera");
    engine::Types().Register<ScreenPlaceholder>("ScreenPlaceholder");
}

}  // namespace level
