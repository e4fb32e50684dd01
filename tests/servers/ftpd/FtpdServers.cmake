# The FTP daemons unpacked from Debian's packages (proftpd, pure-ftpd; see README.md beside this
# file) as the CTest fixture "ftpd_servers": started once per ctest run, stopped at its end;
# needs root. Tests that need them set FIXTURES_REQUIRED ftpd_servers and read ports, trees and
# the authority from the files in SKIFFLINE_FTPD_ENV_DIR (environment variable
# SKIFFLINE_FTPD_ENV). The variable is set for every folder that includes this file; the
# fixture is defined once.
set(SKIFFLINE_FTPD_ENV_DIR ${CMAKE_BINARY_DIR}/test-env/ftpd)
include_guard(GLOBAL)

set(_skiffline_ftpd_script ${CMAKE_CURRENT_LIST_DIR}/ftpd_servers.py)

add_test(NAME ftpd_servers_start
  COMMAND /usr/bin/python3 ${_skiffline_ftpd_script} start ${SKIFFLINE_FTPD_ENV_DIR})
set_tests_properties(ftpd_servers_start PROPERTIES
  FIXTURES_SETUP ftpd_servers
  LABELS integration
  TIMEOUT 120)

add_test(NAME ftpd_servers_stop
  COMMAND /usr/bin/python3 ${_skiffline_ftpd_script} stop ${SKIFFLINE_FTPD_ENV_DIR})
set_tests_properties(ftpd_servers_stop PROPERTIES
  FIXTURES_CLEANUP ftpd_servers
  LABELS integration
  TIMEOUT 60)
