# The secure test servers (vsftpd with explicit and implicit TLS, three vsftpd whose
# certificates fail verification, and sshd for SFTP) as the CTest fixture "secure_servers":
# started once per ctest run, stopped at its end; needs root. Tests that need them set
# FIXTURES_REQUIRED secure_servers and read ports, keys and the test account from the files in
# SKIFFLINE_SECURE_ENV_DIR (environment variable SKIFFLINE_SECURE_ENV; README.md beside this
# file lists them). The variable is set for every folder that includes this file; the fixture
# and the servers' smoke test are defined once.
set(SKIFFLINE_SECURE_ENV_DIR ${CMAKE_BINARY_DIR}/test-env/secure)
include_guard(GLOBAL)

set(_skiffline_secure_dir ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME secure_servers_start
  COMMAND /usr/bin/python3 ${_skiffline_secure_dir}/secure_servers.py start ${SKIFFLINE_SECURE_ENV_DIR})
set_tests_properties(secure_servers_start PROPERTIES
  FIXTURES_SETUP secure_servers
  LABELS integration
  TIMEOUT 120)

add_test(NAME secure_servers_stop
  COMMAND /usr/bin/python3 ${_skiffline_secure_dir}/secure_servers.py stop ${SKIFFLINE_SECURE_ENV_DIR})
set_tests_properties(secure_servers_stop PROPERTIES
  FIXTURES_CLEANUP secure_servers
  LABELS integration
  TIMEOUT 60)

# Each server answers the curl tool (and active-mode FTPS Python's ftplib) as the tests expect;
# the plain vsftpd of ftp_servers refuses AUTH TLS.
add_test(NAME secure_servers_smoke
  COMMAND /usr/bin/python3 ${_skiffline_secure_dir}/secure_smoke.py)
set_tests_properties(secure_servers_smoke PROPERTIES
  FIXTURES_REQUIRED "secure_servers;ftp_servers"
  ENVIRONMENT "SKIFFLINE_SECURE_ENV=${SKIFFLINE_SECURE_ENV_DIR};SKIFFLINE_FTP_ENV=${SKIFFLINE_FTP_ENV_DIR}"
  LABELS integration
  TIMEOUT 180)

# The servers work wherever the checkout lies: copies of their scripts, with their state
# directories, in a folder that only its owner may enter pass the same smoke test, and the HTTP
# servers whose workers run as another account serve their files.
add_test(NAME secure_servers_private_checkout
  COMMAND /usr/bin/python3 ${_skiffline_secure_dir}/private_checkout_smoke.py)
set_tests_properties(secure_servers_private_checkout PROPERTIES
  LABELS integration
  TIMEOUT 300)
