zento_add_fuzzer(file_chooser_output_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_chooser_output.cpp
  ${PROJECT_SOURCE_DIR}/renderer/inspector/src/file_dialog.cpp)
target_include_directories(file_chooser_output_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/renderer/inspector/include)
