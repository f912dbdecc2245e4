#pragma once
// A sphere collider of `radius` metres before scaling (scaled by the largest axis of the
// object's lossy scale), centred on the collider's `center`.
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;

    ShapeDesc LocalShape(Vec3 scale) const override;

    static void Describe(TypeInfo<SphereCollider>& t);

protected:
    bool ShapeFieldsChanged() const override { return radius != built_; }
    void KeepShapeFields() override { built_ = radius; }

private:
    float built_ = 0.5f;
};

}  // namespace engine
