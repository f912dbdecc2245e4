#pragma once
// A character drawn with the rig (CharacterRig.h) at its object's transform, from a look
// recipe in content/looks/<look>.json. The pose comes from an Animator on the same object
// (its current state's pose, blended through transitions); without one, from `pose`.
// Swapping `look` at run time changes the clothes (a disguise, say).
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/CharacterRig.h"
#include "engine/render/LookRecipes.h"
#include "engine/render/RenderAssets.h"

namespace engine {

class CharacterLook final : public Component {
public:
    LookRef look;
    CharacterPose pose = CharacterPose::Idle;  ///< used when no Animator runs on the object
    float poseRate = 1;                        ///< pose cycles per second, without an Animator
    /// Painted over every part by its alpha (0 = the look's own colours): flashes, tints.
    Color overlayColor{1, 1, 1, 0};
    bool castShadows = true;

    /// The appearance to draw and the rig scale; null when the look cannot be loaded.
    const CharacterRecipe* Recipe();
    /// The pose to draw now.
    CharacterPoseState CurrentPose() const;

    void OnActivate() override;
    void Update() override;

    static void Describe(TypeInfo<CharacterLook>& t);

private:
    std::shared_ptr<const CharacterRecipe> recipe_;
    std::string loadedName_;
    bool loadFailed_ = false;
    float phase_ = 0;  // cycles of `pose`, without an Animator
};

}  // namespace engine
