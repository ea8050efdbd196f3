zento_add_fuzzer(display_list_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_list.cpp LIBS opal_interpreter xxhash RUNS 5000)
