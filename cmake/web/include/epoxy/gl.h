// The web build draws with WebGL 2, which emscripten offers as OpenGL ES 3.0 without a loader.
#pragma once
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
