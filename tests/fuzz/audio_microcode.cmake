zento_add_fuzzer(audio_microcode_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_microcode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/audio_microcode.cpp LIBS rsp_audio platform)
target_include_directories(audio_microcode_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
