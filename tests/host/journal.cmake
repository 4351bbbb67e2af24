# The journal's report import in the real host: a UTF-16 MT5 report chosen, reviewed, listed and
# kept across a restart. Included by tests/host/CMakeLists.txt in test-hook builds.
if(QEL_TEST_HOOKS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME real_host.journal.Import
           COMMAND Python3::Interpreter -m unittest -v journal_real_host_test.JournalImport
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.journal.Import PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
  # The reader's worker started from the host's own scheme.
  add_test(NAME real_host.journal.ReportWorker
           COMMAND Python3::Interpreter -m unittest -v report_worker_real_host_test.ReportWorker
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.journal.ReportWorker PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
  # MetaTrader 5's Excel report, read in the worker and reviewed.
  add_test(NAME real_host.journal.Workbook
           COMMAND Python3::Interpreter -m unittest -v workbook_real_host_test.WorkbookImport
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.journal.Workbook PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
  # The trader's MetaTrader price history imported, listed and drawn in the terminal.
  add_test(NAME real_host.journal.Candles
           COMMAND Python3::Interpreter -m unittest -v candles_real_host_test.CandleImport
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.journal.Candles PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()
# An operation of the shared MT5 report on the shared EURUSD history: its chart, its replay from
# the keyboard, its MAE/MFE, and the results' excursions.
if(QEL_TEST_HOOKS)
  add_test(NAME real_host.journal.TradeChart
           COMMAND Python3::Interpreter -m unittest -v trade_chart_real_host_test.TradeChart
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(real_host.journal.TradeChart PROPERTIES
    LABELS "host;real-host"
    TIMEOUT 300
    ENVIRONMENT "QEL_VAZA_BINARY=$<TARGET_FILE:qel-vaza>;QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTK_A11Y=none")
endif()
