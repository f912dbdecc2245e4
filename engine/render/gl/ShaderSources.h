/*
 * Declares the GLSL source strings that are defined elsewhere. The `extern` is needed in each
 * declaration: a const pointer at namespace scope would otherwise have internal linkage and demand
 * an initializer here.
 */
#pragma once
// Internal to engine/render: GLSL 3.30 sources of every pass.
namespace engine::gl::shaders {

extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kOutlineVertex;
extern const char* const kOutlineFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kFullscreenVertex;
extern const char* const kCopyFragment;
extern const char* const kBlurFragment;
extern const char* const kCompositeFragment;

}  // namespace engine::gl::shaders
