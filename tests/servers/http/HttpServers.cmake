# The HTTP test servers (nginx and the scripted server) as the CTest fixture `http_servers`.
# Include this from every test folder whose tests need them; the fixture is defined once.
# Tests that need them get FIXTURES_REQUIRED http_servers, the environment variable
# SKIFFLINE_HTTP_ENV=${SKIFFLINE_HTTP_ENV} and SSL_CERT_FILE=${SKIFFLINE_HTTP_ENV}/ca.pem.
set(SKIFFLINE_HTTP_ENV "${CMAKE_BINARY_DIR}/test-env/http")
include_guard(GLOBAL)

set(_skiffline_http_servers "${CMAKE_CURRENT_LIST_DIR}/http_servers.py")
add_test(NAME http_servers_start
         COMMAND /usr/bin/python3 ${_skiffline_http_servers} start ${SKIFFLINE_HTTP_ENV})
set_tests_properties(http_servers_start PROPERTIES
  FIXTURES_SETUP http_servers LABELS integration TIMEOUT 120)
add_test(NAME http_servers_stop
         COMMAND /usr/bin/python3 ${_skiffline_http_servers} stop ${SKIFFLINE_HTTP_ENV})
set_tests_properties(http_servers_stop PROPERTIES
  FIXTURES_CLEANUP http_servers LABELS integration TIMEOUT 60)
