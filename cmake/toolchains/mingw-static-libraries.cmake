# Read after project() by the mingw-w64 toolchain file: find_library takes static archives only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The system libraries the static archives call into, last on every link line: an archive's
# .pc file does not always name them (libcrypto's certificate store needs crypt32).
foreach(_lang C CXX)
  set(CMAKE_${_lang}_STANDARD_LIBRARIES "${CMAKE_${_lang}_STANDARD_LIBRARIES} -lcrypt32 -lws2_32 -lbcrypt")
endforeach()
