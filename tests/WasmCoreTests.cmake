# The plain-C++ tests, built for WebAssembly and run under Node. Node reads and writes the real
# files (NODERAWFS), so fixtures and temporary folders work as they do natively. Each program is
# one ctest test, since starting Node once per test would cost far more than the tests. Left out:
#   document_file, store, file_commands, key_keeper tests  need platform/files, a native layer
#   minisign tests                                         need libsodium
add_library(quorvel_test_support STATIC TestSupport.cpp)
target_include_directories(quorvel_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quorvel_test_support PUBLIC quorvel_base GTest::gtest)

set(node_options -sNODERAWFS=1)
add_executable(core_tests json_test.cpp document_test.cpp history_test.cpp board_test.cpp service_test.cpp setup_flow_test.cpp update_test.cpp
  update_scheduler_test.cpp picture_insert_test.cpp worker_pool_test.cpp number_text_test.cpp lesson_file_test.cpp text_test.cpp pointer_rules_test.cpp note_order_test.cpp
  stroke_eraser_test.cpp fitted_view_test.cpp)
target_link_libraries(core_tests PRIVATE quorvel_core_all quorvel_test_support GTest::gtest_main)
target_compile_definitions(core_tests PRIVATE QUORVEL_MINISIGN_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/minisign")
target_link_options(core_tests PRIVATE ${node_options})
add_test(NAME wasm_core_tests COMMAND core_tests)

add_executable(geometry_tests geometry/rounding_test.cpp geometry/stroke_outline_test.cpp geometry/shape_geometry_test.cpp
  geometry/axis_ticks_test.cpp geometry/shape_recognition_test.cpp geometry/measurements_test.cpp)
target_link_libraries(geometry_tests PRIVATE quorvel_geom quorvel_model quorvel_base GTest::gtest_main)
target_link_options(geometry_tests PRIVATE ${node_options})
add_test(NAME wasm_geometry_tests COMMAND geometry_tests)
