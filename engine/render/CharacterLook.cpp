/*
 * Keeps the recipe for the component's current look and chooses between an Animator's pose and the
 * component's own fields. Activation calls Recipe() early; later calls reload only after the
 * look's name changes.
 */
#include "engine/render/CharacterLook.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"
#include "engine/render/ContentReport.h"

namespace engine {

void CharacterLook::Describe(TypeInfo<CharacterLook>& t) {
    t.Field("look", &CharacterLook::look)
        .Field("pose", &CharacterLook::pose)
        .Field("poseRate", &CharacterLook::poseRate)
        .Field("overlayColor", &CharacterLook::overlayColor)
        .Field("castShadows", &CharacterLook::castShadows);
}

const CharacterRecipe* CharacterLook::Recipe() {
    // A failed load is remembered, so a broken look is reported once and not on every call; a new
    // name clears the flag and tries again. Callers should fetch the pointer anew after a look
    // change.
    if (loadedName_ != look.name || (!recipe_ && !loadFailed_)) {
        loadedName_ = look.name;
        recipe_.reset();
        loadFailed_ = false;
        LoadResult r;
        recipe_ = LoadCharacterRecipe(gameObject().world().project().contentDir, look.name, r);
        if (!recipe_) {
            loadFailed_ = true;
            ReportContentErrors(r, *this);
        }
    }
    return recipe_.get();
}

void CharacterLook::OnActivate() { Recipe(); }

void CharacterLook::Update() { phase_ += poseRate * gameObject().world().time().deltaTime; }

CharacterPoseState CharacterLook::CurrentPose() const {
    if (const Animator* a = GetComponent<Animator>(); a && a->isActiveAndEnabled() && a->controllerData())
        return a->Pose();
    CharacterPoseState p;
    p.pose = pose;
    p.phase = phase_;
    p.from = pose;
    return p;
}

}  // namespace engine
