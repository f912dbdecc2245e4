/*
 * Compiles a vertex and a fragment shader and links them into one program, handing back the
 * driver's log when a step fails. Each failure path deletes the GL objects made so far, so the
 * caller owns something only when the result is not 0. A GL context must be current.
 */
#include "engine/render/gl/GlProgram.h"

#include <vector>

namespace engine::gl {
namespace {

std::string Log(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so a driver that reports no log gives an empty string, not a read
    // past the end.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint Compile(GLenum stage, const char* source) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    GLint ok = 0;
    // The vertex stage is checked first, so when both fail only its log is reported.
    for (auto [s, stage] : {std::pair{v, "vertex"}, std::pair{f, "fragment"}}) {
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            error = std::string("shader '") + name + "' (" + stage + "): " + Log(s, false);
            glDeleteShader(v);
            glDeleteShader(f);
            return 0;
        }
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; GL frees it once the program that holds
    // it is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = std::string("shader '") + name + "' (link): " + Log(p, true);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace engine::gl
