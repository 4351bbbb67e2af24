# The journal's workspace in the real host: first start kept across a restart, and commits that
# survive the host being killed. Included by tests/host/CMakeLists.txt in test-hook builds.
if(QEL_TEST_HOOKS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(case IN ITEMS FirstStart CrashSafety)
    add_test(NAME real_host.store.${case}
             COMMAND Python3::Interpreter -m unittest -v store_real_host_test.${case}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(real_host.store.${case} PROPERTIES
      LABELS "host;real-host"
      TIMEOUT 900
      ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
  endforeach()
endif()
