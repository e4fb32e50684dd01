# Read by CTest after the discovered Qt dialog tests: they are unit tests that need a (virtual) display.
if(dialogs_qt_tests_TESTS)
  set_tests_properties(${dialogs_qt_tests_TESTS} PROPERTIES LABELS "unit;gui")
endif()
if(dialogs_module_tests_TESTS)
  set_tests_properties(${dialogs_module_tests_TESTS} PROPERTIES LABELS "unit;gui")
endif()
