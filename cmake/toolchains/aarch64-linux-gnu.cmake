# Cross-build for 64-bit ARM (the phones' processor) with Debian's cross compiler and its arm64
# multiarch libraries (tools/cross-deps.sh arm64 installs both). Test programs run under
# qemu-user, so `ctest` works on the build machine unchanged.
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch layout: /usr/lib/aarch64-linux-gnu beside the build machine's libraries,
# headers shared in /usr/include. Setting the architecture keeps find_library off the x86 ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# libc6:arm64 puts the target's loader at /lib/ld-linux-aarch64.so.1 and its libraries on the
# multiarch paths, which is where qemu-user looks without a prefix. No binfmt registration is
# needed: CMake and gtest's test discovery prefix every target program with this.
find_program(AMBREL_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${AMBREL_QEMU_AARCH64})

# The JNI headers and libjvm.so of the target's VM, but javac and jar of the build machine's:
# class files are the same on every processor, and the target's javac would need emulating.
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64 CACHE PATH "")
foreach(_tool JAVA JAVAC JAR JAVADOC JAVAH)
  string(TOLOWER ${_tool} _exe)
  if(EXISTS /usr/lib/jvm/default-java/bin/${_exe})
    set(Java_${_tool}_EXECUTABLE /usr/lib/jvm/default-java/bin/${_exe} CACHE FILEPATH "")
  endif()
endforeach()
