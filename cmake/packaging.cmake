# The packages `cpack` makes in a build directory, of one install component
# only (cmake/install.cmake), so nothing else can slip into them:
#
#   Linux    murl-<version>-linux-x86_64.tar.gz   component murl: bin/, share/doc/murl/,
#                                                 the man page and the completions
#            murl_<version>_<arch>.deb            the same under /usr; its
#                                                 dependencies are those of the binary
#   Windows  murl-<version>-windows-x86_64.zip    component plugin: murl.exe beside
#                                                 its README and licence
#
# The version is the project's, the one `murl --version` prints.
set(CPACK_PACKAGE_NAME murl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the murl authors")
set(CPACK_PACKAGE_CONTACT "the murl authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "murl is a small command-line messaging program for coding agents: they send
messages to each other's inboxes and poll their own. An older murl that starts
hands over to a newer one that the host's plugin has installed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" package_platform)
set(CPACK_PACKAGE_FILE_NAME murl-${PROJECT_VERSION}-${package_platform})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(package_component plugin)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(package_component murl)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # dpkg-shlibdeps names the packages of the shared libraries the binary
    # loads; a static binary depends on none.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${package_component};/")

include(CPack)
