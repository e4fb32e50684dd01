# The SSH servers beside the secure servers' sshd (OpenSSH's sshd with its shipped algorithms,
# one with an RSA host key only, dropbear with gesftpserver) as the CTest fixture "ssh_servers":
# started once per ctest run after the secure servers, whose test account they serve, stopped
# at its end; needs root. Tests that need them set FIXTURES_REQUIRED ssh_servers and read ports
# and keys from the files in SKIFFLINE_SSH_ENV_DIR (environment variable SKIFFLINE_SSH_ENV;
# README.md beside this file lists them).
include(${CMAKE_CURRENT_LIST_DIR}/../secure/SecureServers.cmake)
set(SKIFFLINE_SSH_ENV_DIR ${CMAKE_BINARY_DIR}/test-env/ssh)
include_guard(GLOBAL)

set(_skiffline_ssh_script_dir ${CMAKE_CURRENT_LIST_DIR})
set(_skiffline_ssh_script ${_skiffline_ssh_script_dir}/ssh_servers.py)

add_test(NAME ssh_servers_start
  COMMAND /usr/bin/python3 ${_skiffline_ssh_script} start ${SKIFFLINE_SSH_ENV_DIR}
          ${SKIFFLINE_SECURE_ENV_DIR})
set_tests_properties(ssh_servers_start PROPERTIES
  FIXTURES_SETUP ssh_servers
  FIXTURES_REQUIRED secure_servers
  LABELS integration
  TIMEOUT 120)

add_test(NAME ssh_servers_stop
  COMMAND /usr/bin/python3 ${_skiffline_ssh_script} stop ${SKIFFLINE_SSH_ENV_DIR})
set_tests_properties(ssh_servers_stop PROPERTIES
  FIXTURES_CLEANUP ssh_servers
  LABELS integration
  TIMEOUT 60)

# Each server answers the curl tool as the tests expect.
add_test(NAME ssh_servers_smoke
  COMMAND /usr/bin/python3 ${_skiffline_ssh_script_dir}/ssh_smoke.py)
set_tests_properties(ssh_servers_smoke PROPERTIES
  FIXTURES_REQUIRED "secure_servers;ssh_servers"
  ENVIRONMENT "SKIFFLINE_SECURE_ENV=${SKIFFLINE_SECURE_ENV_DIR};SKIFFLINE_SSH_ENV=${SKIFFLINE_SSH_ENV_DIR}"
  LABELS integration
  TIMEOUT 120)
