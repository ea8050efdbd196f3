# The present path's placement is built into opal_frame, which the fuzz build leaves out (it needs
# the shader library): its GPU-free source is compiled here on its own.
zento_add_fuzzer(present_placement_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_placement.cpp ${PROJECT_SOURCE_DIR}/renderer/frame/src/present_vi_placement.cpp
  LIBS opal_interpreter)
target_include_directories(present_placement_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/renderer/frame/include
  ${PROJECT_SOURCE_DIR}/renderer/shaders/include)
