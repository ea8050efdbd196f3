zento_add_fuzzer(instruction_decoder_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/instruction_decoder.cpp LIBS recompiler)
