zento_add_fuzzer(compact_sequence_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/compact_sequence.cpp LIBS recompiled_game platform RUNS 10000)
