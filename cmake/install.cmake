# `cmake --install build --prefix PREFIX` gives a relocatable folder PREFIX/lib/vantorel that
# holds the executables beside the data folders (the program finds its data beside its own
# executable), launchers in PREFIX/bin, and the desktop entry and icon where desktops look.
include(GNUInstallDirs)
set(VANTOREL_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/vantorel)

if(NOT VANTOREL_CORE_ONLY)
  install(TARGETS vantorel RUNTIME DESTINATION ${VANTOREL_INSTALL_DIR})
endif()
install(TARGETS vantorel-cli RUNTIME DESTINATION ${VANTOREL_INSTALL_DIR})

# The data folders exactly as the build folder holds them (renderer with its Three.js copy).
foreach(dir assets systems templates textures renderer)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${dir} DESTINATION ${VANTOREL_INSTALL_DIR})
endforeach()
install(DIRECTORY DESTINATION ${VANTOREL_INSTALL_DIR}/saves)

# Relative links keep the prefix relocatable.
foreach(program vantorel vantorel-cli)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${VANTOREL_INSTALL_DIR}/${program}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/images/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME vantorel.png OPTIONAL)
