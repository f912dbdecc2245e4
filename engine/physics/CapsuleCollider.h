#pragma once
// A capsule collider: a cylinder with half-sphere ends, `height` metres from tip to tip
// along the local axis `direction`, of `radius` metres, before scaling (the height scales
// with that axis, the radius with the larger of the other two). A height below twice the
// radius makes a sphere.
#include <cstdint>

#include "engine/physics/Collider.h"

namespace engine {

enum class CapsuleDirection : std::uint8_t { X, Y, Z };

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleDirection direction = CapsuleDirection::Y;

    ShapeDesc LocalShape(Vec3 scale) const override;

    static void Describe(TypeInfo<CapsuleCollider>& t);

protected:
    bool ShapeFieldsChanged() const override {
        return radius != builtRadius_ || height != builtHeight_ || direction != builtDirection_;
    }
    void KeepShapeFields() override {
        builtRadius_ = radius;
        builtHeight_ = height;
        builtDirection_ = direction;
    }

private:
    float builtRadius_ = 0.5f, builtHeight_ = 2.0f;
    CapsuleDirection builtDirection_ = CapsuleDirection::Y;
};

}  // namespace engine
