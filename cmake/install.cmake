# What `cmake --install` puts where. murl is the only program installed, with
# its README and licence, and, but on Windows, its man page and its
# completions; the tests, the benchmarks and GoogleTest install nothing. Two
# layouts, as two install components:
#
#   murl    (the default) bin/murl, share/doc/murl/{README.md,LICENSE}; not on
#           Windows: share/man/man1/murl.1 (cmake/man_page.cmake) and the
#           completions (completion/), each where its shell looks for it:
#           share/bash-completion/completions/murl (murl.bash), loaded by
#           bash-completion on the first <TAB> after murl;
#           share/zsh/site-functions/_murl, a folder of zsh's $fpath; and
#           share/fish/vendor_completions.d/murl.fish
#   plugin  murl, README.md and LICENSE directly in the install directory,
#           as a plugin's install directory holds them; installed only when
#           asked for:
#             cmake --install build/release --component plugin --prefix <dir>
include(GNUInstallDirs)

set(murl_docs ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS murl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT murl)
install(FILES ${murl_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT murl)
if(NOT WIN32)
    install(FILES ${murl_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT murl)
    install(FILES ${PROJECT_SOURCE_DIR}/completion/murl.bash
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
            RENAME murl COMPONENT murl)
    install(FILES ${PROJECT_SOURCE_DIR}/completion/_murl
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions COMPONENT murl)
    install(FILES ${PROJECT_SOURCE_DIR}/completion/murl.fish
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d COMPONENT murl)
endif()

install(TARGETS murl RUNTIME DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
install(FILES ${murl_docs} DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
