#pragma once
// A sample level for looking at the renderer and timing it: a floor, brick walls, characters
// in several poses, particle bursts, sun shadows and fog.
#include <memory>
#include <vector>

#include "engine/render/CharacterRig.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"

namespace engine::sample {

struct SampleSceneOptions {
    int bricks = 3000;
    int characters = 30;
    int bursts = 2;
    bool outlines = true;   ///< highlight a few characters
};

class SampleScene {
public:
    SampleScene(const PrimitiveMeshes& meshes, const SampleSceneOptions& options);

    /// Moves characters and particles on to `time` seconds (≥ the last time).
    void Advance(float time);
    /// The frame to draw; valid until the next Advance.
    FrameDesc& Frame() { return frame_; }
    /// Grey, blurred look of a lost round.
    void SetDefeatLook(bool on);

private:
    void RebuildItems();

    PrimitiveMeshes meshes_;
    SampleSceneOptions options_;
    std::vector<DrawItem> statics_;   // floor and bricks
    std::vector<DrawItem> items_;     // statics + characters, rebuilt each Advance
    struct Person {
        CharacterAppearance look;
        CharacterPoseState pose;
        CharacterPlacement place;
        bool outlined = false;
        float runSpeed = 0;  // m/s along its facing while running
    };
    std::vector<Person> people_;
    std::vector<std::unique_ptr<ParticleEmitter>> emitters_;
    std::vector<const ParticleEmitter*> emitterViews_;
    FrameDesc frame_;
    float time_ = 0;
};

}  // namespace engine::sample
