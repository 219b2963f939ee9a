# What `cmake --install` puts where. murl is the only program installed, with
# its README and licence; the tests, the benchmarks and GoogleTest install
# nothing. Two layouts, as two install components:
#
#   murl    (the default) bin/murl, share/doc/murl/{README.md,LICENSE}
#   plugin  murl, README.md and LICENSE directly in the install directory,
#           as a plugin's install directory holds them; installed only when
#           asked for:
#             cmake --install build/release --component plugin --prefix <dir>
include(GNUInstallDirs)

set(murl_docs ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS murl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT murl)
install(FILES ${murl_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT murl)

install(TARGETS murl RUNTIME DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
install(FILES ${murl_docs} DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
