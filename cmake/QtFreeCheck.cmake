# The engine and the course part must stay free of Qt: every build scans them and fails when a
# file there includes a Qt header.
add_custom_target(check_qt_free ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DDIRS=engine,course
          -P ${PROJECT_SOURCE_DIR}/cmake/QtFreeScan.cmake
  COMMENT "Checking that engine/ and course/ include no Qt header" VERBATIM)
