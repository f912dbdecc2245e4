/*
 * Registers the component's fields under string names through member pointers, so each name must
 * stay paired with the member it reads and writes.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

void MeshRenderer::Describe(TypeInfo<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("points", &MeshRenderer::points)
        .Field("color", &MeshRenderer::color)
        .Field("material", &MeshRenderer::material)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace engine
