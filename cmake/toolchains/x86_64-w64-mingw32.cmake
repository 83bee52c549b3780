# Cross-build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, for std::thread),
# the tests run under Wine. The libraries Debian ships no Windows build of come from
# tools/windows-libs.sh, which builds them from Debian's source packages into a prefix:
#   tools/windows-libs.sh build-windows/deps
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# (AMBREL_WINDOWS_DEPS names another folder than BUILD/deps.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# The folder windows-libs.sh filled: prefix/ with the libraries, wineprefix/ for the tests.
if(NOT AMBREL_WINDOWS_DEPS)
  set(AMBREL_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps)
endif()
set(AMBREL_WINDOWS_DEPS ${AMBREL_WINDOWS_DEPS} CACHE PATH "Where tools/windows-libs.sh built the libraries")
# The compiler checks read this file again in scratch folders of their own; they must see the
# same folder, not one under their scratch folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AMBREL_WINDOWS_DEPS)
set(_prefix ${AMBREL_WINDOWS_DEPS}/prefix)
set(CMAKE_FIND_ROOT_PATH ${_prefix} /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links statically, the compiler's runtime included, so a test program runs under
# Wine without a search path for DLLs; pkg-config hands out the static link lines to match.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# pkg-config's -l flags become full paths through find_library: the static archive, never the
# import library of a DLL beside it (both in one link define everything twice). Set after the
# platform's own settings, which name the import libraries first.
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-static-libraries.cmake)
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(PKG_CONFIG_ARGN --static CACHE STRING "")
set(ENV{PKG_CONFIG_LIBDIR} ${_prefix}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# One Wine prefix per build, kept quiet; windows-libs.sh creates it ahead of the first test so
# parallel first runs do not race to set it up.
find_program(AMBREL_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${AMBREL_WINDOWS_DEPS}/wineprefix WINEDEBUG=-all
    ${AMBREL_WINE})
