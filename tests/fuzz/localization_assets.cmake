# The localization assets: the manifest, the language's texts with their indexes, and the font
# with its BMP atlas, one target each, linked from one compile of their source (each program picks
# its reader by its name).
find_package(SDL2 REQUIRED CONFIG)
add_library(localization_assets_fuzz_readers OBJECT ${CMAKE_CURRENT_LIST_DIR}/localization_assets.cpp)
target_link_libraries(localization_assets_fuzz_readers PRIVATE zentorik_frontend SDL2::SDL2)
target_include_directories(localization_assets_fuzz_readers PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
zento_target_defaults(localization_assets_fuzz_readers)
foreach(reader manifest text font)
  zento_add_fuzzer(localization_${reader}_fuzz SOURCES $<TARGET_OBJECTS:localization_assets_fuzz_readers>
                   LIBS zentorik_frontend SDL2::SDL2 RUNS 5000)
endforeach()
