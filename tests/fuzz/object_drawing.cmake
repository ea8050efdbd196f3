zento_add_fuzzer(object_drawing_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/object_drawing.cpp LIBS recompiled_game platform RUNS 5000)
