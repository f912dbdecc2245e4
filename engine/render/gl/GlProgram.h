#pragma once
// Internal to engine/render: compiles and links GLSL programs. Includes GL; never include it
// from a public header.
#include <epoxy/gl.h>

#include <string>

namespace engine::gl {

/// A linked program, or 0 with `error` naming the stage and carrying the driver's log.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error);

}  // namespace engine::gl
