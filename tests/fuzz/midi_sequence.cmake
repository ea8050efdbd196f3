zento_add_fuzzer(midi_sequence_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_sequence.cpp LIBS recompiled_game platform)
