# Runs scripts/check_layers.cmake on small made-up trees, one breach each, and fails unless
# the check passes the clean tree and names every breach (ctest: Layers.CheckFindsEveryKindOfBreach).
#
#   cmake -DCHECK=scripts/check_layers.cmake -DWORK_DIR=<scratch folder> -P scripts/check_layers_selftest.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CHECK OR NOT DEFINED WORK_DIR)
  message(FATAL_ERROR "check_layers_selftest: pass -DCHECK=<check script> -DWORK_DIR=<folder>")
endif()

set(failures 0)

# A tree of three libraries: lib_low (low/), lib_mid (mid/, linking lib_low) and lib_high
# (high/, linking lib_mid), plus shell/ and platform/ folders with a library each, and a
# second, lower library lib_records sharing high/ that owns high/Records.h by listing it.
# `edit` is CMake code run on the fresh tree before the check (its files are written with
# write(<path> <text>)); `expect` is "pass" or a text the check's output must contain.
function(run_case name edit expect)
  set(tree "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${tree}")
  macro(write path text)
    file(WRITE "${tree}/${path}" "${text}\n")
  endmacro()
  write(platform/core/Base.h "#pragma once")
  write(platform/core/Base.cpp "#include \"platform/core/Base.h\"")
  write(shell/base/Shell.h "#include \"platform/core/Base.h\"")
  write(shell/base/Shell.cpp "#include \"shell/base/Shell.h\"")
  write(low/Low.h "#include \"shell/base/Shell.h\"")
  write(low/Low.cpp "#include \"low/Low.h\"")
  write(mid/Mid.h "#include \"low/Low.h\"")
  write(mid/Mid.cpp "#include \"mid/Mid.h\"")
  write(high/Records.h "#pragma once")
  write(high/Records.cpp "#include \"high/Records.h\"")
  write(high/High.h "#include \"high/Records.h\"\n#include \"mid/Mid.h\"")
  write(high/High.cpp "#include \"high/High.h\"")
  set(links_lib_low "lib_shell")
  set(links_lib_mid "lib_low")
  set(links_lib_high "lib_mid;lib_records")
  set(sources_lib_high "High.cpp")
  cmake_language(EVAL CODE "${edit}")

  set(manifest "set(LAYERS \"lib_shell;lib_low;lib_mid;lib_records;lib_high\")\n")
  string(APPEND manifest "set(PLATFORM_LIBS \"platform_core\")\nset(EXTRA_GAME_FOLDERS \"app\")\n")
  string(APPEND manifest "set(LIB_platform_core_DIR \"${tree}/platform/core\")\n"
                         "set(LIB_platform_core_SOURCES \"Base.cpp\")\nset(LIB_platform_core_LINKS \"\")\n")
  string(APPEND manifest "set(LIB_lib_shell_DIR \"${tree}/shell/base\")\n"
                         "set(LIB_lib_shell_SOURCES \"Shell.cpp\")\nset(LIB_lib_shell_LINKS \"platform_core\")\n")
  set(game_libs lib_low lib_mid lib_records lib_high)
  set(game_folders low mid high high)
  set(game_sources Low.cpp Mid.cpp Records.cpp "${sources_lib_high}")
  foreach(lib folder sources IN ZIP_LISTS game_libs game_folders game_sources)
    string(APPEND manifest "set(LIB_${lib}_DIR \"${tree}/${folder}\")\n"
                           "set(LIB_${lib}_SOURCES \"${sources}\")\nset(LIB_${lib}_LINKS \"${links_${lib}}\")\n")
  endforeach()
  file(WRITE "${tree}/manifest.cmake" "${manifest}")

  execute_process(COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${tree}/manifest.cmake -DSOURCE_ROOT=${tree} -P "${CHECK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect STREQUAL "pass")
    if(NOT status EQUAL 0)
      message("case ${name}: the clean tree must pass, the check said:\n${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${said}" "${expect}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message("case ${name}: expected a failure naming \"${expect}\", the check said (status ${status}):\n${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

run_case(clean "" pass)
# A lower library includes a header of a higher one.
run_case(upward [[write(low/Low.cpp "#include \"low/Low.h\"\n#include \"mid/Mid.h\"")]]
         "low/Low.cpp (lib_low) includes mid/Mid.h of lib_mid, which is above it")
# A higher library includes a lower one it does not link (neither directly nor through others).
run_case(unlinked [[set(links_lib_high "lib_records")]]
         "high/High.h (lib_high) includes mid/Mid.h of lib_mid, which lib_high does not link")
# Two libraries link each other: the lower one links upwards.
run_case(cycle [[set(links_lib_low "lib_shell;lib_high")]] "lib_low links lib_high, which is not below it")
# The lower library of a shared folder must own its header by listing it: an unlisted one is
# the folder's higher library's, which the lower one may not include.
run_case(shared_folder [[write(high/Records.cpp "#include \"high/Records.h\"\n#include \"high/High.h\"")]]
         "high/Records.cpp (lib_records) includes high/High.h of lib_high, which is above it")
# The shell and the platform include no game header, even one of a library they could reach.
run_case(shell_knows_game [[write(shell/base/Shell.cpp "#include \"shell/base/Shell.h\"\n#include \"low/Low.h\"")]]
         "shell/base/Shell.cpp includes low/Low.h: shell/ includes no header of a game folder")
run_case(platform_knows_game [[write(platform/core/Base.cpp "#include \"app/Main.h\"")
                               write(app/Main.h "#pragma once")]]
         "platform/core/Base.cpp includes app/Main.h: platform/ includes no header of a game folder")
# A source file that no library builds.
run_case(orphan [[write(mid/Stray.cpp "#include \"mid/Mid.h\"")]] "mid/Stray.cpp belongs to no library")

if(failures GREATER 0)
  message(FATAL_ERROR "check_layers_selftest: ${failures} case(s) went wrong")
endif()
message(STATUS "check_layers_selftest: every case as expected")
