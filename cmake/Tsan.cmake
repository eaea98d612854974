# The ThreadSanitizer build (preset tsan, scripts/tsan-test.sh): the Qt test programs learn where
# Qt hands work between threads, which the sanitizer cannot see inside an uninstrumented Qt.
foreach(program qt_tests board_view_tests)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tsan/QtHandOvers.cpp)
  endif()
endforeach()
