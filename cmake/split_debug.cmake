# Install-time half of cmake/Release.cmake: moves the debug information of the installed
# AMBREL_SPLIT_FILE into AMBREL_SPLIT_DEBUG and links the two, with AMBREL_OBJCOPY (the target's
# objcopy: ELF and PE alike).

function(ambrel_objcopy)
  execute_process(COMMAND ${AMBREL_OBJCOPY} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy ${ARGN} failed: ${err}")
  endif()
endfunction()

if(CMAKE_INSTALL_DO_STRIP)
  message(FATAL_ERROR "install --strip would remove the debug information before it is kept: "
                      "install without --strip (the player is stripped here all the same)")
endif()

# The copy is taken first, while the file still holds everything; the link is added in the same
# pass as the strip, so the CRC it records is that of the finished debug file. --strip-all, since
# on PE --strip-unneeded leaves a symbol table of the import thunks behind.
message(STATUS "Splitting debug information: ${AMBREL_SPLIT_DEBUG}")
file(REMOVE ${AMBREL_SPLIT_DEBUG})
ambrel_objcopy(--only-keep-debug ${AMBREL_SPLIT_FILE} ${AMBREL_SPLIT_DEBUG})
ambrel_objcopy(--strip-all --add-gnu-debuglink=${AMBREL_SPLIT_DEBUG}
               ${AMBREL_SPLIT_FILE})
