zento_add_fuzzer(save_boot_load_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_boot_load.cpp LIBS recompiled_game_test)
