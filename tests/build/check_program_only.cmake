# Configures a Release tree of the program alone, as `make run` does, and fails
# when it needs Google Benchmark or GoogleTest, builds more than the program,
# or lets any source but the few that reach into Qt's window system see Qt's
# private GUI headers.
# Usage: cmake -DSOURCE=<project folder> -DBINARY=<scratch folder> -P check_program_only.cmake
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIVEL_TESTS=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "A Release tree without tests does not configure without Google Benchmark and "
    "GoogleTest:\n${output}")
endif()

# Every library and program the tree would link.
file(STRINGS ${BINARY}/build.ninja rules REGEX "^build [^:]+: CXX_(STATIC_LIBRARY|EXECUTABLE)_LINKER__")
set(targets "")
foreach(rule ${rules})
  string(REGEX REPLACE ".*_LINKER__([A-Za-z0-9_]+)_Release.*" "\\1" target "${rule}")
  list(APPEND targets ${target})
endforeach()
list(SORT targets)
if(NOT targets STREQUAL "quorrivel;quorrivel_core")
  message(FATAL_ERROR "The program alone builds more than the program and its library: ${targets}")
endif()

# Qt's private headers are reached through include folders named for Qt's version (QtGui/6.x.y).
file(READ ${BINARY}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(allowed PointerCapture ClickCatcher PaintedAreaShape KeyboardFocus)
set(seen_by_allowed "")
set(seen_by_others "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  if(NOT command MATCHES "/QtGui/[0-9]+\\.[0-9]+")
    continue()
  endif()
  get_filename_component(name ${file} NAME_WE)
  if(name IN_LIST allowed)
    list(APPEND seen_by_allowed ${name})
  elseif(NOT file MATCHES "/quorrivel_qt_platform_autogen/") # their own moc output
    list(APPEND seen_by_others ${file})
  endif()
endforeach()
list(SORT allowed)
list(SORT seen_by_allowed)
if(seen_by_others OR NOT seen_by_allowed STREQUAL allowed)
  message(FATAL_ERROR "Qt's private GUI headers should be seen by ${allowed} alone; "
    "of those, these see them: ${seen_by_allowed}; other sources that do: ${seen_by_others}")
endif()
message(STATUS "${count} sources; the program builds alone; private Qt headers confined to ${allowed}")
