#pragma once
// A box collider: `size` metres along the object's local axes before scaling, centred on
// the collider's `center`.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    Vec3 size = Vec3::one();

    ShapeDesc LocalShape(Vec3 scale) const override;

    static void Describe(TypeInfo<BoxCollider>& t);

protected:
    bool ShapeFieldsChanged() const override { return size != built_; }
    void KeepShapeFields() override { built_ = size; }

private:
    Vec3 built_ = Vec3::one();
};

}  // namespace engine
