#pragma once
// A convex collider: the convex hull of `points` (object local space, metres before
// scaling). Without points it takes the points of the mesh named by `mesh` from the mesh
// source (set by the module that owns meshes); with neither, the unit cube (-0.5..0.5),
// which is what a piece of a broken prop is made of when no mesh is known.
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider final : public Collider {
public:
    std::vector<Vec3> points;
    std::string mesh;

    /// Looks up a mesh's vertices by name (local space); false when unknown. Empty until a
    /// module that draws meshes sets it.
    static inline std::function<bool(const std::string& name, std::vector<Vec3>& points)> meshSource;

    ShapeDesc LocalShape(Vec3 scale) const override;

    static void Describe(TypeInfo<MeshCollider>& t);

protected:
    bool ShapeFieldsChanged() const override { return points != builtPoints_ || mesh != builtMesh_; }
    void KeepShapeFields() override {
        builtPoints_ = points;
        builtMesh_ = mesh;
    }

private:
    std::vector<Vec3> builtPoints_;
    std::string builtMesh_;
};

}  // namespace engine
