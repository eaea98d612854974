# Geometry benchmarks: stroke outline, recogniser, drawing lists (Google Benchmark).
add_executable(geometry_bench ${CMAKE_CURRENT_LIST_DIR}/geometry_bench.cpp)
target_link_libraries(geometry_bench PRIVATE quorvel_geom quorvel_model quorvel_base benchmark::benchmark)
