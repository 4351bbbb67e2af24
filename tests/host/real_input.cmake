# The real host driven with a real pointer and keyboard (xdotool under Xvfb): sidebar links and
# terminal pills clicked at their centre, the calculator typed into, a report picked in the GTK
# file chooser; the review habits. Included by tests/host/CMakeLists.txt in test-hook builds.
if(QEL_TEST_HOOKS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME real_host.RealInput
           COMMAND Python3::Interpreter -m unittest -v real_input_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.RealInput PROPERTIES
    LABELS "host;real-host;real-input"
    TIMEOUT 400
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()

# One instance per user: later launches hand over to the first over D-Bus.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.SingleInstance
           COMMAND Python3::Interpreter -m unittest -v single_instance_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.SingleInstance PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 180
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;GTK_A11Y=none")
endif()

# Date fields typed digit by digit and picked in their calendar with a real pointer and keyboard.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.DateFields
           COMMAND Python3::Interpreter -m unittest -v date_field_real_input_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.DateFields PROPERTIES
    LABELS "host;real-host;real-input"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()

# What outside failures read like (hub down, a broken backup), with a real pointer and keyboard.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.Words
           COMMAND Python3::Interpreter -m unittest -v words_real_input_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.Words PROPERTIES
    LABELS "host;real-host;real-input"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()

# Playbook rules ticked, a mistake typed, a day page written, with a real pointer and keyboard.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.ReviewHabits
           COMMAND Python3::Interpreter -m unittest -v review_real_input_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.ReviewHabits PROPERTIES
    LABELS "host;real-host;real-input"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()

# Screenshots pasted from the X clipboard, picked in the file chooser and shown full size, and the
# masking mode switched on, with a real pointer and keyboard.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.Captures
           COMMAND Python3::Interpreter -m unittest -v captures_real_input_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.Captures PROPERTIES
    LABELS "host;real-host;real-input"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()
