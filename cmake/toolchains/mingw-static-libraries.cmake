# Read after project() by the mingw-w64 toolchain file: find_library takes static archives only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
