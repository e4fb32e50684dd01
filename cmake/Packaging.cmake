# Debian packages of the install components (scripts/package.sh runs CPack on a build made with
# the prefix /usr):
#   runtime    -> libskiffline1       the shared library and its Qt dialog module
#   dev        -> libskiffline-dev    headers, CMake package, pkg-config file, reference, samples
#   skifftest  -> skifftest           the test program and its demo servers
#   python     -> python3-skiffline   the Python module (when it is built)
# Dependencies on other packages come from dpkg-shlibdeps; those between these packages from the
# components' dependencies, at this exact version.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skiffline)
set(CPACK_PACKAGE_VENDOR "The Skiffline developers")
set(CPACK_PACKAGE_CONTACT "Skiffline maintainers <maintainers@users.noreply.c-seed-e4cb2d89.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_HOMEPAGE_URL "")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds libskiffline.so.1 in the build tree; the packages that link it name
# libskiffline1 through their component's dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/library)

set(CPACK_COMPONENTS_ALL runtime dev skifftest)
if(TARGET skiffline_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libskiffline1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# One floor that the symbols cannot show, merged with what dpkg-shlibdeps finds: libcurl 7
# hangs on an active-mode FTPS data connection.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libcurl4 (>= 8)")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# ldconfig runs from a trigger (CPack's postinst and postrm also call it; see lintian-explained).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Internet file-transfer library: HTTP/HTTPS and FTP/FTPS/SFTP clients
Skiffline is a C++ library for desktop programs: an HTTP and HTTPS client
(requests, headers, status, downloads to files, uploads by POST or PUT), an
FTP client over plain FTP, FTP with TLS or SSH (log-in, listings, uploads,
downloads, renames, folders), a URL cracker, and file and folder dialogs.
Transfers report progress, can be cancelled and resumed, and every failure
is one kind of error with a number, a source and a description.

This package holds the shared library and the module that shows Qt's
dialogs in Qt programs.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libskiffline-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "Internet file-transfer library: development files
Skiffline is a C++ library for desktop programs: HTTP/HTTPS and
FTP/FTPS/SFTP clients, a URL cracker, and file and folder dialogs.

This package holds the C++20 headers, the CMake package
(find_package(Skiffline), target Skiffline::skiffline), the pkg-config file,
the API reference in HTML and the user's guide's sample programs.")

set(CPACK_DEBIAN_SKIFFTEST_PACKAGE_NAME skifftest)
set(CPACK_DEBIAN_SKIFFTEST_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SKIFFTEST_DEPENDS runtime)
# The demo servers are an optional extra: the program runs against any server without them.
set(CPACK_DEBIAN_SKIFFTEST_PACKAGE_RECOMMENDS "nginx-light | nginx, python3, python3-pyftpdlib")
set(CPACK_DEBIAN_SKIFFTEST_PACKAGE_SUGGESTS "vsftpd, openssh-server, openssl, xvfb, xauth")
set(CPACK_COMPONENT_SKIFFTEST_DESCRIPTION "Graphical test program of the Skiffline library
Skifftest exercises the Skiffline library in four pages: an HTTP download,
a POST form, an upload by POST or PUT, and an FTP session with listings,
downloads and uploads.

skifftest-demo starts local demo servers on 127.0.0.1 (nginx, a form
handler and an FTP server; as root also FTPS and SFTP) and opens Skifftest
pointing at them; the servers it needs are recommended or suggested.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-skiffline)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
# The extension is built for one Python's ABI, whose dpkg-shlibdeps knows nothing of: the
# dependency comes from the Python that the build found.
if(TARGET skiffline_python)
  get_target_property(python_version skiffline_python SKIFFLINE_PYTHON_VERSION)
  string(REPLACE "." ";" python_parts ${python_version})
  list(GET python_parts 0 python_major)
  list(GET python_parts 1 python_minor)
  math(EXPR python_next_minor "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${python_version}~), python3 (<< ${python_major}.${python_next_minor})")
endif()
# The module's bytecode is made and removed by Debian's py3compile and py3clean.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/cmake/packaging/python/postinst
  ${PROJECT_SOURCE_DIR}/cmake/packaging/python/prerm)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Internet file-transfer library: Python module
Skiffline is a C++ library for desktop programs: HTTP/HTTPS and
FTP/FTPS/SFTP clients, a URL cracker, and file and folder dialogs.

This package holds the module skiffline for Python 3: the same classes,
members and constants as the C++ library, with its typing stub.")

# Every package carries its copyright file and a Debian changelog of this version.
string(TIMESTAMP SKIFFLINE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(folder ${PROJECT_BINARY_DIR}/packaging/${package})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/changelog.in ${folder}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${folder}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${folder}/changelog.gz RENAME changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
