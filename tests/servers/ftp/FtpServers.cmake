# The FTP test servers as the CTest fixture "ftp_servers": started once per ctest run, stopped
# at its end. Tests that need them set FIXTURES_REQUIRED ftp_servers and read their ports and
# trees from the files in SKIFFLINE_FTP_ENV_DIR (environment variable SKIFFLINE_FTP_ENV).
# The variable is set for every folder that includes this file; the fixture is defined once.
set(SKIFFLINE_FTP_ENV_DIR ${CMAKE_BINARY_DIR}/test-env/ftp)
# The TLS and SSH servers (fixture secure_servers) come along, and their smoke test with them.
include(${CMAKE_CURRENT_LIST_DIR}/../secure/SecureServers.cmake)
include_guard(GLOBAL)

set(SKIFFLINE_FTP_SERVERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ftp_servers.py)

add_test(NAME ftp_servers_start
  COMMAND /usr/bin/python3 ${SKIFFLINE_FTP_SERVERS_SCRIPT} start ${SKIFFLINE_FTP_ENV_DIR})
set_tests_properties(ftp_servers_start PROPERTIES
  FIXTURES_SETUP ftp_servers
  LABELS integration
  TIMEOUT 120)

add_test(NAME ftp_servers_stop
  COMMAND /usr/bin/python3 ${SKIFFLINE_FTP_SERVERS_SCRIPT} stop ${SKIFFLINE_FTP_ENV_DIR})
set_tests_properties(ftp_servers_stop PROPERTIES
  FIXTURES_CLEANUP ftp_servers
  LABELS integration
  TIMEOUT 60)
