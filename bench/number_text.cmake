# Doubles as text, natively and in the browser build (which builds it only when asked).
if(QUORVEL_CORE_ONLY)
  add_executable(number_text_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/number_text_bench.cpp)
else()
  add_executable(number_text_bench ${CMAKE_CURRENT_LIST_DIR}/number_text_bench.cpp)
endif()
target_link_libraries(number_text_bench PRIVATE quorvel_model quorvel_base)
