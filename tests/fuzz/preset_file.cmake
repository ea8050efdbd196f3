zento_add_fuzzer(preset_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_file.cpp LIBS opal_preset_files)
