include(CMakePackageConfigHelpers)

install(TARGETS zynvc zyncore EXPORT zynvc)
install(DIRECTORY include/ TYPE INCLUDE)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/zynvc)
install(EXPORT zynvc NAMESPACE zynvc:: FILE zynvcConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(zynvcConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zynvcConfigVersion.cmake DESTINATION ${package_folder})

# Paths relative to the .pc file itself survive `cmake --install --prefix`.
file(RELATIVE_PATH include_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/zynvc.pc.in zynvc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zynvc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
