# make package: the install as one Debian package, tavo_<version>_amd64.deb,
# below /usr. It holds whatever the folders install (install(TARGETS …),
# install(FILES …)); a folder that adds files to the install adds them to the
# package as well, without a change here. Its dependencies are those of the
# installed programs and libraries, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TAVO")
set(CPACK_PACKAGE_CONTACT "TAVO <tavo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Blockschaltbilder von Regelkreisen aufbauen und simulieren")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Werkbank für die Simulation von Regelkreisen als Blockschaltbild\n Palette, Arbeitsfläche, Parameterdialog, schrittweise und\n Echtzeit-Simulation, Plotter, Oszilloskop, Voltmeter und\n Potentiometer; dazu tavo-run, das Diagramme ohne Fenster rechnet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libkalkul lies in the program folder, for the program alone; dpkg-shlibdeps
# is told where, so it does not look for a package that provides it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/TAVO)
# The text of the German locale comes with the program; the fonts the
# stand-ins choose are no library dependency, so they are named here.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-liberation2, qt6-translations-l10n")
# Python's byte code beside the module goes with the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/prerm)
# A package carries no debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
