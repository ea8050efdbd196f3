# Unity batches: the sources of a target compiled several to a translation unit, so that the
# headers they share are read and their inline code compiled once per batch instead of once per
# source (a third of the compile time of game code and its tests, or less).
#
# Every target that zento_target_defaults (or zento_game_code) sets up gets them at the end of its
# folder's CMakeLists.txt, from the .cpp files it lists then (globbed folders included: a new
# source joins a batch of its folder at the next configure). The batches of a folder are slots
# that tools/unity_batches.py fills at build time, after checking the sources: a source joins the
# first slot with room where none of its file-level names meets a name of a source already there,
# and a source that leaves a macro or a pragma behind for the sources after it compiles on its own
# (the step says which and why); using-directives come last in a batch, one set to a batch, and a
# source that reaches a header whose macros stay (X11, windows.h) comes last of all. So no source ever shares a translation unit
# with one whose names it meets, whatever sources are added later. See DEVELOPERS.md, "Build
# time".
#
# ZENTO_UNITY_BUILD=OFF compiles every source on its own; a target sets its property
# ZENTO_UNITY_BUILD to OFF for the same; zento_unity_build(<target> ALONE <sources>) compiles the
# given sources on their own.

option(ZENTO_UNITY_BUILD "Compile the sources of a target in unity batches" ON)
# g++ reports a type of a source's anonymous namespace in a type of a named one only when the
# type is not in the main file, as it is not in a batch: off in batched targets.
set(ZENTO_UNITY_WARNING_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZENTO_UNITY_WARNING_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
set(ZENTO_UNITY_BATCH_SIZE 16 CACHE STRING "The most sources of one folder in one unity batch")
set(ZENTO_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/unity_batches.py)
# Found once, here: each search starts the interpreter to check it, and a search in the function
# below, once for each of the hundred targets, took half of every configure's time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZENTO_UNITY_COMPILE ${CMAKE_CURRENT_LIST_DIR}/../tools/unity_compile.sh)

# Marks <target> for unity batches, made when its folder's CMakeLists.txt ends.
function(zento_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "ALONE" ${ARGN})
  if(ARG_ALONE)
    set_property(TARGET ${target} APPEND PROPERTY ZENTO_UNITY_ALONE ${ARG_ALONE})
  endif()
  if(ARG_BATCH_SIZE)
    set_property(TARGET ${target} PROPERTY ZENTO_UNITY_BATCH_SIZE ${ARG_BATCH_SIZE})
  endif()
  get_property(scheduled TARGET ${target} PROPERTY ZENTO_UNITY_SCHEDULED)
  if(NOT scheduled)
    set_property(TARGET ${target} PROPERTY ZENTO_UNITY_SCHEDULED ON)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zento_make_unity_batches [[${target}]])")
  endif()
endfunction()

function(zento_make_unity_batches target)
  get_target_property(enabled ${target} ZENTO_UNITY_BUILD)
  if(NOT ZENTO_UNITY_BUILD OR enabled STREQUAL "OFF")
    return()
  endif()
  get_target_property(size ${target} ZENTO_UNITY_BATCH_SIZE)
  if(NOT size)
    set(size ${ZENTO_UNITY_BATCH_SIZE})
  endif()
  get_target_property(alone ${target} ZENTO_UNITY_ALONE)
  if(NOT alone)
    set(alone)
  endif()
  list(TRANSFORM alone PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  get_target_property(sources ${target} SOURCES)
  list(REMOVE_DUPLICATES sources)

  # Sources of the tree's own (.cpp, not generated, without options of their own), by folder.
  set(kept)
  set(members)
  set(groups)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(generated ${source} GENERATED)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(includes ${source} INCLUDE_DIRECTORIES)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    if(NOT path MATCHES "\\.cpp$" OR generated OR options OR definitions OR includes
       OR path IN_LIST alone OR NOT in_tree OR in_build)
      list(APPEND kept ${source})
      continue()
    endif()
    if(path IN_LIST members)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH folder)
    file(RELATIVE_PATH group ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${group}" group)
    list(APPEND members ${path})
    list(APPEND in_${group} ${path})
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()

  # Each folder gets one slot per <size> sources and three more (no more than it has sources), for
  # sources that meet another: a batch of one source still has the target's precompiled header,
  # which a source on its own does without, and an empty batch costs next to nothing.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(manifest "")
  set(outputs)
  set(wrappers)
  foreach(name ${groups})
    set(in_folder ${in_${name}})
    list(SORT in_folder)
    list(LENGTH in_folder n)
    math(EXPR slots "(${n} + ${size} - 1) / ${size} + 3")
    if(slots GREATER n)
      set(slots ${n})
    endif()
    foreach(k RANGE 1 ${slots})
      set(batch ${dir}/${name}_${k}.cpp)
      string(APPEND manifest "batch\t${name}\t${batch}\n")
      list(APPEND outputs ${batch})
    endforeach()
    foreach(source ${in_folder})
      file(RELATIVE_PATH stem ${PROJECT_SOURCE_DIR} ${source})
      string(MAKE_C_IDENTIFIER "${stem}" stem)
      set(wrapper ${dir}/alone/${stem}.cpp)
      string(APPEND manifest "source\t${name}\t${wrapper}\t${source}\n")
      list(APPEND wrappers ${wrapper})
    endforeach()
  endforeach()
  set(manifest_file ${dir}/manifest.tsv)
  file(CONFIGURE OUTPUT ${manifest_file} CONTENT "${manifest}" @ONLY)  # rewritten only when it changes

  # The target's include directories, for the headers its sources include (the step follows the
  # tree's own headers to the system headers that leave macros behind, and runs again when one of
  # those it read changes).
  file(GENERATE OUTPUT ${dir}/include_dirs.txt
       CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n>\n")
  add_custom_command(
    OUTPUT ${outputs} ${wrappers}
    COMMAND ${Python3_EXECUTABLE} ${ZENTO_UNITY_SCRIPT} --target ${target} --manifest ${manifest_file}
            --source-dir ${PROJECT_SOURCE_DIR} --build-dir ${PROJECT_BINARY_DIR} --batch-size ${size}
            --include-dirs ${dir}/include_dirs.txt --depfile ${dir}/placement.d
    DEPENDS ${members} ${manifest_file} ${dir}/include_dirs.txt ${ZENTO_UNITY_SCRIPT}
    DEPFILE ${dir}/placement.d
    COMMENT "Placing the sources of ${target} in unity batches"
    VERBATIM)
  # A source on its own skips the target's precompiled header: mostly its wrapper is empty.
  set_source_files_properties(${wrappers} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${outputs} ${wrappers})
  target_compile_options(${target} PRIVATE ${ZENTO_UNITY_WARNING_OPTIONS})
  # A failed compile of a batch says what a batch is and where the rules are.
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher)
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER sh ${ZENTO_UNITY_COMPILE} ${launcher})
endfunction()
