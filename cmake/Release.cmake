# The player as it ships: `cmake --install BUILD --prefix DIR --component player` puts it in
# DIR/bin stripped, its debug information beside it in NAME.debug. The stripped file carries a
# GNU debug link (the debug file's name and CRC), through which debuggers, addr2line and crash
# symbolisers find the information again; a crash report from the field is read against the
# .debug file of the same build. (`make release`, `make windows-release`.)
function(ambrel_release target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy was not found: the release step needs it to split debug information")
  endif()
  # The build's own search path goes at install; the libraries outside the tree that the build
  # found by full path (the JVM's, which is in no default search path) stay findable.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
  install(TARGETS ${target} RUNTIME DESTINATION bin COMPONENT player)
  install(CODE "
    set(AMBREL_OBJCOPY [[${CMAKE_OBJCOPY}]])
    set(AMBREL_SPLIT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>\")
    set(AMBREL_SPLIT_DEBUG \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_BASE_NAME:${target}>.debug\")
    include([[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/split_debug.cmake]])"
    COMPONENT player)
endfunction()
