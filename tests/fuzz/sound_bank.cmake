zento_add_fuzzer(sound_bank_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bank.cpp LIBS recompiled_game platform)
