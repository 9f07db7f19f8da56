// What the web build's C library (emscripten 3.1.6's) lacks and the code calls.
#include <pthread.h>

// Threads have no names in the browser's developer tools; naming one does nothing.
extern "C" int pthread_setname_np(pthread_t, const char*) { return 0; }
