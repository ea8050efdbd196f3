zento_add_fuzzer(stage_collision_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/stage_collision.cpp LIBS recompiled_game platform RUNS 5000)
