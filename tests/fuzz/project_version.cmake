zento_add_fuzzer(project_version_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_version.cpp LIBS runtime)
