add_executable(history_bench history_bench.cpp)
target_include_directories(history_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(history_bench PRIVATE quorvel_core_all benchmark::benchmark)
