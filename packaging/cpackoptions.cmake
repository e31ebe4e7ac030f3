# Read by cpack for each generator: the .deb follows Debian's games layout.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_CUSTOM_INSTALL_VARIABLES "KUZMERKA_INSTALL_BINDIR=games")
endif()
