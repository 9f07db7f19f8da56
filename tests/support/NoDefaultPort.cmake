# The last test of a run: fails with the dial guard's notes when any test or a process it started
# dialled or bound a default port (cmake -DRECORD=FILE -P NoDefaultPort.cmake).
if(EXISTS "${RECORD}")
  file(READ "${RECORD}" notes)
  if(NOT notes STREQUAL "")
    message(FATAL_ERROR "a test dialled or bound a default port (refused by the dial guard):\n${notes}")
  endif()
endif()
