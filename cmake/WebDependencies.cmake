# Dependencies of the web build (emscripten). scripts/build-web compiles
# SDL2, Bullet and SQLite from Debian's sources into SLIDESTACK_WEB_PREFIX and
# links the header-only libraries there; this file gives them the same target
# names the desktop build uses, so the modules' CMakeLists.txt stay as they are.
# OpenAL is emscripten's (Web Audio), GL is WebGL2 through web/include/epoxy.

set(SLIDESTACK_WEB_PREFIX "" CACHE PATH "Where scripts/build-web put the web libraries")
if(NOT EXISTS "${SLIDESTACK_WEB_PREFIX}/recipe")
  message(FATAL_ERROR "the web libraries are missing in '${SLIDESTACK_WEB_PREFIX}': build with scripts/build-web")
endif()
set(_p ${SLIDESTACK_WEB_PREFIX})
set(_shims ${CMAKE_SOURCE_DIR}/web/include)

function(slidestack_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS;DEFS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(T_INCLUDES)
    target_include_directories(${name} SYSTEM INTERFACE ${T_INCLUDES})
  endif()
  if(T_LIBS)
    target_link_libraries(${name} INTERFACE ${T_LIBS})
  endif()
  if(T_DEFS)
    target_compile_definitions(${name} INTERFACE ${T_DEFS})
  endif()
  if(T_LINK)
    target_link_options(${name} INTERFACE ${T_LINK})
  endif()
endfunction()

slidestack_web_target(SDL2::SDL2 INCLUDES ${_p}/include/SDL2 LIBS ${_p}/lib/libSDL2.a)
slidestack_web_target(OpenAL::OpenAL INCLUDES ${_shims} LINK -lopenal)
slidestack_web_target(SQLite::SQLite3 INCLUDES ${_p}/include LIBS ${_p}/lib/libsqlite3.a)
slidestack_web_target(glm::glm INCLUDES ${_p}/include)
slidestack_web_target(nlohmann_json::nlohmann_json INCLUDES ${_p}/include)
slidestack_web_target(spdlog::spdlog INCLUDES ${_p}/include DEFS FMT_HEADER_ONLY)
slidestack_web_target(CLI11::CLI11 INCLUDES ${_p}/include)
slidestack_web_target(PkgConfig::EPOXY INCLUDES ${_shims} LINK -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(slidestack_stb_write STATIC ${CMAKE_SOURCE_DIR}/web/stb_impl.c)
target_include_directories(slidestack_stb_write SYSTEM PUBLIC ${_p}/include/stb)
slidestack_web_target(PkgConfig::STB INCLUDES ${_p}/include/stb LIBS slidestack_stb_write)
add_library(slidestack_bullet INTERFACE)
target_include_directories(slidestack_bullet SYSTEM INTERFACE ${_p}/include/bullet)
target_link_libraries(slidestack_bullet INTERFACE ${_p}/lib/libBulletCollision.a ${_p}/lib/libLinearMath.a)

# The header shims (epoxy/gl.h, AL/alext.h, <coroutine>) come before the
# toolchain's headers.
include_directories(SYSTEM ${_shims})

# C++ exceptions carry the engine's errors (missing references, bad layouts).
add_compile_options(-fexceptions)
# Clang-only: fields kept because the game's components list them, even
# where no code reads them yet.
add_compile_options(-Wno-unused-private-field)
# Emscripten 3.1.6's clang finds coroutine_traits in std::experimental (the
# only place its libc++ has them, see web/include/coroutine) and warns that
# a later clang will look in std only; this toolchain never will.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
