/*
 * Builds a GL program from two shader bodies, giving each the version line that suits the current
 * context before compiling and linking them. A failed compile or link deletes the GL objects made
 * so far and throws with the driver's log, so the caller gets a linked program to own or an
 * exception.
 */
#include "engine/render/gl_util.h"

#include <stdexcept>

namespace ss::gl {

std::string shader_prelude() {
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    // GLSL ES gives fragment shaders no default precision for float, and none for sampler2DShadow,
    // so bodies using them would not compile without these lines.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\nprecision highp sampler2DShadow;\n";
}

namespace {
GLuint compile(const char* what, GLenum kind, const char* body) {
    const std::string src = shader_prelude() + body;
    const char* p = src.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string(what) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader does not compile: " + log);
    }
    return s;
}
}  // namespace

GLuint build_program(const char* what, const char* vertex_body, const char* fragment_body) {
    GLuint vs = compile(what, GL_VERTEX_SHADER, vertex_body);
    GLuint fs = 0;
    try {
        fs = compile(what, GL_FRAGMENT_SHADER, fragment_body);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Still attached, the shaders are only marked here and go with the program, so the link
    // failure below deletes just that.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string(what) + " shader program does not link: " + log);
    }
    return p;
}

}  // namespace ss::gl
