#pragma once
// Registers the level flow's components (MainMenu, MainGame) with the engine's registry, once;
// the app calls it from RegisterComponents().
namespace level {
void RegisterLevelComponents();
}
