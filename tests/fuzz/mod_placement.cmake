zento_add_fuzzer(mod_placement_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_placement.cpp LIBS runtime)
