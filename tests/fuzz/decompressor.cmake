zento_add_fuzzer(decompressor_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompressor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/adaptive_huffman_encoder.cpp LIBS recompiled_game platform)
target_include_directories(decompressor_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
