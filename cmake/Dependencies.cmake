# Every dependency is a Debian 12 package installed by scripts/install-deps.
# A missing one stops configuration with the package to install.

function(slidestack_require found package what)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package '${package}' "
                        "(or run scripts/install-deps)")
  endif()
endfunction()

find_package(PkgConfig QUIET)
slidestack_require(PKG_CONFIG_FOUND pkg-config "pkg-config")

find_package(Threads REQUIRED)
find_package(SDL2 CONFIG QUIET)
slidestack_require(SDL2_FOUND libsdl2-dev "SDL2")
find_package(OpenAL QUIET)
slidestack_require(OPENAL_FOUND libopenal-dev "OpenAL Soft")
find_package(SQLite3 QUIET)
slidestack_require(SQLite3_FOUND libsqlite3-dev "SQLite 3")
find_package(glm CONFIG QUIET)
slidestack_require(glm_FOUND libglm-dev "GLM")
find_package(nlohmann_json 3 CONFIG QUIET)
slidestack_require(nlohmann_json_FOUND nlohmann-json3-dev "nlohmann-json")
find_package(spdlog CONFIG QUIET)
slidestack_require(spdlog_FOUND libspdlog-dev "spdlog")
find_package(CLI11 CONFIG QUIET)
slidestack_require(CLI11_FOUND libcli11-dev "CLI11")
find_package(GTest CONFIG QUIET)
slidestack_require(GTest_FOUND libgtest-dev "GoogleTest")
find_package(benchmark CONFIG QUIET)
slidestack_require(benchmark_FOUND libbenchmark-dev "Google Benchmark")

pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
slidestack_require(EPOXY_FOUND libepoxy-dev "libepoxy")
pkg_check_modules(STB QUIET IMPORTED_TARGET stb)
slidestack_require(STB_FOUND libstb-dev "stb")

# Bullet: collision world only, single precision. The pkg-config file lists
# the dynamics and soft-body libraries too; we link just what we use.
pkg_check_modules(BULLET QUIET bullet)
slidestack_require(BULLET_FOUND libbullet-dev "Bullet")
add_library(slidestack_bullet INTERFACE)
target_include_directories(slidestack_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(slidestack_bullet INTERFACE BulletCollision LinearMath)
target_link_directories(slidestack_bullet INTERFACE ${BULLET_LIBRARY_DIRS})

if(NOT TARGET OpenAL::OpenAL)
  add_library(OpenAL::OpenAL INTERFACE IMPORTED)
  target_include_directories(OpenAL::OpenAL INTERFACE ${OPENAL_INCLUDE_DIR})
  target_link_libraries(OpenAL::OpenAL INTERFACE ${OPENAL_LIBRARY})
endif()

# JNI is optional for the game (the desktop uses a recording backend) but the
# bridge tests need a real JVM.
find_package(JNI QUIET COMPONENTS JVM)
find_package(Java QUIET COMPONENTS Development)
# The headless JDK has no AWT; only the core JNI headers and libjvm matter.
set(SLIDESTACK_JNI_INCLUDE_DIRS "")
foreach(d JAVA_INCLUDE_PATH JAVA_INCLUDE_PATH2)
  if(${d})
    list(APPEND SLIDESTACK_JNI_INCLUDE_DIRS ${${d}})
  endif()
endforeach()
