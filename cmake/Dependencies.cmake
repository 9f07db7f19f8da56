# Every library comes from Debian's packages (scripts/deps installs them). Each one is looked up
# here, at configure time, and every missing one is named at once with the Debian package that
# has it, instead of a compiler error later. The web build has its own list.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/web/Dependencies.cmake)
  return()
endif()
set(voltrane_missing)
# voltrane_need(FOUND PACKAGE WHAT): WHAT, from the Debian package PACKAGE, is missing unless
# FOUND is true.
macro(voltrane_need found package what)
  if(NOT ${found})
    list(APPEND voltrane_missing "  ${what} (Debian: ${package})")
  endif()
endmacro()

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config is missing (Debian: pkg-config); scripts/deps installs it and the libraries")
endif()
find_package(Threads REQUIRED)
# Packages with a CMake configuration: NAME;DEBIAN PACKAGE.
foreach(pkg "fmt;libfmt-dev" "CLI11;libcli11-dev" "glm;libglm-dev" "CURL;libcurl4-openssl-dev" "OpenSSL;libssl-dev"
            "SQLite3;libsqlite3-dev" "websocketpp;libwebsocketpp-dev" "nlohmann_json;nlohmann-json3-dev"
            "ZLIB;zlib1g-dev")
  list(GET pkg 0 name)
  list(GET pkg 1 package)
  find_package(${name} QUIET)
  voltrane_need(${name}_FOUND ${package} ${name})
endforeach()
# The test and benchmark libraries only when those are built.
if(VOLTRANE_TESTS AND NOT VOLTRANE_FUZZ)
  find_package(GTest QUIET)
  voltrane_need(GTest_FOUND "libgtest-dev libgmock-dev" "GoogleTest and GoogleMock (or configure with -DVOLTRANE_TESTS=OFF)")
endif()
if(VOLTRANE_BENCH AND NOT VOLTRANE_FUZZ)
  find_package(benchmark QUIET)
  voltrane_need(benchmark_FOUND libbenchmark-dev "Google Benchmark (or configure with -DVOLTRANE_BENCH=OFF)")
  pkg_check_modules(IMGUI QUIET IMPORTED_TARGET imgui)
  voltrane_need(IMGUI_FOUND libimgui-dev "Dear ImGui (or configure with -DVOLTRANE_BENCH=OFF)")
endif()
foreach(lib "SDL2;sdl2;libsdl2-dev" "EPOXY;epoxy;libepoxy-dev" "BULLET;bullet;libbullet-dev" "OPENAL;openal;libopenal-dev"
            "FREETYPE;freetype2;libfreetype-dev" "LIBZIP;libzip;libzip-dev" "VORBISENC;vorbisenc vorbis ogg;libvorbis-dev"
            # Crash reports: the stack is walked inside the signal handler with libunwind, and
            # named at the next start with elfutils' libdw.
            "LIBUNWIND;libunwind;libunwind-dev" "LIBDW;libdw;libdw-dev")
  list(GET lib 0 prefix)
  list(GET lib 1 modules)
  list(GET lib 2 package)
  separate_arguments(modules)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${modules})
  voltrane_need(${prefix}_FOUND ${package} "${modules}")
endforeach()

# Header-only libraries, and stb's compiled decoders.
find_path(ASIO_INCLUDE_DIR asio.hpp)
voltrane_need(ASIO_INCLUDE_DIR libasio-dev "standalone asio")
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb)
# Debian's libstb carries the compiled decoders and encoders; nobody defines *_IMPLEMENTATION.
find_library(STB_LIBRARY stb)
voltrane_need(STB_INCLUDE_DIR libstb-dev "stb (headers)")
voltrane_need(STB_LIBRARY libstb-dev "stb (library)")
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h)
voltrane_need(TINYGLTF_INCLUDE_DIR libtinygltf-dev "tinygltf")

if(voltrane_missing)
  list(JOIN voltrane_missing "\n" missing)
  message(FATAL_ERROR "These libraries are missing:\n${missing}\n"
          "On Debian 12, scripts/deps installs them (scripts/build runs it); elsewhere install the equivalents.")
endif()

add_library(asio_standalone INTERFACE)
target_include_directories(asio_standalone SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio_standalone INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio_standalone INTERFACE Threads::Threads)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(stb INTERFACE ${STB_LIBRARY})
add_library(tinygltf_headers INTERFACE)
target_include_directories(tinygltf_headers SYSTEM INTERFACE ${TINYGLTF_INCLUDE_DIR})
target_link_libraries(tinygltf_headers INTERFACE nlohmann_json::nlohmann_json)
