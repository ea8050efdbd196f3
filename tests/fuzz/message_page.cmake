zento_add_fuzzer(message_page_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_page.cpp LIBS recompiled_game platform)
