zento_add_fuzzer(stage_type_lists_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/stage_type_lists.cpp LIBS recompiled_game platform)
