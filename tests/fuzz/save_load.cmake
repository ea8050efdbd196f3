zento_add_fuzzer(save_load_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_load.cpp LIBS runtime n64os)
