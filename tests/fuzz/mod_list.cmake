zento_add_fuzzer(mod_list_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_list.cpp LIBS runtime RUNS 2000)
