#pragma once
// A highlight line around the silhouette of everything its object and its descendants draw
// (mesh renderers and characters), while the component is enabled. Parts that touch share
// one outer line.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Outline final : public Component {
public:
    Color color{1, 0.85f, 0.1f, 1};  ///< linear
    float width = 6;                  ///< canvas units; 0 draws none

    static void Describe(TypeInfo<Outline>& t);
};

}  // namespace engine
