zento_add_fuzzer(synthesizer_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/synthesizer.cpp LIBS recompiled_game platform)
