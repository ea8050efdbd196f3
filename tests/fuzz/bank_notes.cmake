zento_add_fuzzer(bank_notes_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bank_notes.cpp LIBS recompiled_game platform)
