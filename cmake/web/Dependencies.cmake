# The web build's libraries: built from Debian's source packages into one sysroot by scripts/web
# (VOLTRANE_WEB_SYSROOT), the rest from emscripten itself (WebGL 2, OpenAL on Web Audio, fetch,
# sockets on WebSockets). The targets carry the desktop's names, so the layers link the same way.
if(NOT VOLTRANE_WEB_SYSROOT)
  message(FATAL_ERROR "the web build needs VOLTRANE_WEB_SYSROOT (scripts/web builds it)")
endif()
set(sysroot ${VOLTRANE_WEB_SYSROOT})
list(PREPEND CMAKE_FIND_ROOT_PATH ${sysroot})
list(PREPEND CMAKE_PREFIX_PATH ${sysroot})

# Threads everywhere (the sysroot is built with -pthread too); exceptions are caught, as on the
# desktop; libc++ 13's gaps are filled by one force-included header.
set(web_flags -pthread -sDISABLE_EXCEPTION_CATCHING=0)
# clang 14 warns that the Coroutines TS it takes them from goes away in clang 15.
add_compile_options(${web_flags} "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web/Libcxx13Compat.h"
                    -Wno-deprecated-experimental-coroutine)
add_link_options(${web_flags})
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web/include ${sysroot}/include)

find_package(Threads REQUIRED)
find_package(fmt REQUIRED PATHS ${sysroot} NO_DEFAULT_PATH)

function(web_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${ARG_LIBS})
    list(APPEND libs ${sysroot}/lib/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${ARG_OPTIONS}"
                                          INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
endfunction()
web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES ${sysroot}/include/SDL2)
web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES ${sysroot}/include/bullet)
web_library(PkgConfig::FREETYPE LIBS freetype INCLUDES ${sysroot}/include/freetype2)
web_library(PkgConfig::LIBZIP LIBS zip z)
web_library(PkgConfig::OPENAL OPTIONS -lopenal)
# WebGL 2 is the GL: no loader library, and no EGL.
web_library(PkgConfig::EPOXY OPTIONS -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
# HTTP goes through the browser's fetch, and the browser checks the certificates; of OpenSSL only
# libcrypto is there, for the download cache's hashes.
web_library(CURL::libcurl OPTIONS -sFETCH=1)
web_library(OpenSSL::SSL LIBS crypto)
web_library(glm::glm)
web_library(CLI11::CLI11)
web_library(asio_standalone OPTIONS Threads::Threads)
set_target_properties(asio_standalone PROPERTIES INTERFACE_COMPILE_DEFINITIONS "ASIO_STANDALONE;ASIO_NO_DEPRECATED")
web_library(stb LIBS stb INCLUDES ${sysroot}/include/stb)
web_library(tinygltf_headers)
# Crash reports are the browser's own (engine/core/CrashWeb.cpp).
web_library(PkgConfig::LIBUNWIND)
web_library(PkgConfig::LIBDW)

# Debian's emcc finds its JavaScript helpers (acorn) with Debian's Node.js module folder, also
# when the Node.js on PATH is another build: the link is run with it.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
