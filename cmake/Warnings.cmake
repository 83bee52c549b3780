# The project's own targets link this; third-party headers come in as SYSTEM so they stay quiet.
add_library(ambrel_warnings INTERFACE)
target_compile_options(ambrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
  # GCC 12 reports std::string concatenation at -O3 as overlapping (its PR 105329)
  -Wno-restrict
  -Wimplicit-fallthrough -Werror)

# One call per library folder: ambrel_library(name SOURCES... DEPS ...)
function(ambrel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ambrel_warnings ${A_PRIVATE})
endfunction()
