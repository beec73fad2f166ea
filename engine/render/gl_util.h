// Small GL helpers shared by the drawing passes: one shader source for
// GL 3.3 core, GLES 3.0 and WebGL2 (the version line is chosen at run time),
// program building with clear errors, and RAII holders of GL names.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace ss::gl {

// "#version 330 core" on desktop GL, "#version 300 es" with precisions on GLES.
std::string shader_prelude();
// Compiles and links a program from the two shader bodies (without a version
// line); throws std::runtime_error naming `what` and the driver's log.
GLuint build_program(const char* what, const char* vertex_body, const char* fragment_body);

}  // namespace ss::gl
