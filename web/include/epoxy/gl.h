// OpenGL for the web build: WebGL2 through emscripten's OpenGL ES 3.0
// headers, in place of libepoxy. The renderer uses only calls that GL 3.3
// core and GLES 3.0 share; its shaders are written for GLSL 3.30, so their
// version line is turned into GLSL ES 3.00 (with default precisions) when
// they are handed to WebGL.
#pragma once

#include <GLES3/gl3.h>

#include <cstring>
#include <string>
#include <vector>

// libepoxy's queries, answered for WebGL2 (OpenGL ES 3.0).
inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
inline bool epoxy_has_gl_extension(const char*) { return false; }

namespace ss::web_gl {

// `src` with a leading "#version 330 core" replaced by the GLSL ES 3.00 header.
inline std::string es_source(const char* src) {
    static constexpr const char* desktop = "#version 330 core";
    std::string s = src ? src : "";
    if (s.rfind(desktop, 0) == 0)
        s.replace(0, std::strlen(desktop), "#version 300 es\nprecision highp float;\nprecision highp int;");
    return s;
}

inline void shader_source(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::vector<std::string> parts;
    std::vector<const GLchar*> ptrs;
    for (GLsizei i = 0; i < count; ++i) {
        std::string part = lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
        parts.push_back(i == 0 ? es_source(part.c_str()) : part);
    }
    for (const std::string& p : parts) ptrs.push_back(p.c_str());
    glShaderSource(shader, count, ptrs.data(), nullptr);
}

}  // namespace ss::web_gl

#define glShaderSource ::ss::web_gl::shader_source
