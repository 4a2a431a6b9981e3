include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Public headers only: internal headers (internal/ folders, *_p.h) stay out.
set(ZERK2_PUBLIC_HEADER_DIRS client connection statement dataset package host/rtl host/db)
foreach(dir IN LISTS ZERK2_PUBLIC_HEADER_DIRS)
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zerk2/${dir}
    FILES_MATCHING PATTERN "*.h"
    PATTERN "internal" EXCLUDE PATTERN "*_p.h" EXCLUDE)
endforeach()

# The runtime's one public header: registration of procedures for EXECUTE
# PROCEDURE.  Everything else of esql/ is reached through client/ifxApi.h.
install(FILES esql/procedure.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zerk2/esql)

set(ZERK2_INSTALL_TARGETS zerk2_host_rtl zerk2_host_db zerk2_host zerk2_esql_value zerk2_esql_sql
  zerk2_esql_core zerk2_esql zerk2_client zerk2_connection zerk2_statement zerk2_dataset
  zerk2_package zerk2 zerk2_warnings)
install(TARGETS ${ZERK2_INSTALL_TARGETS} EXPORT zerk2Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT zerk2Targets NAMESPACE zerk2:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zerk2)
configure_package_config_file(cmake/zerk2Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zerk2Config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zerk2)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zerk2ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zerk2Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zerk2ConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zerk2)
# pkg-config lists the parts that are real archives, dependents first.
set(ZERK2_PC_LIBS "")
foreach(part zerk2_package zerk2_dataset zerk2_statement zerk2_connection zerk2_client
             zerk2_host_db zerk2_host_rtl zerk2_esql_core zerk2_esql_sql zerk2_esql_value)
  get_target_property(kind ${part} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    string(APPEND ZERK2_PC_LIBS " -l${part}")
  endif()
endforeach()
configure_file(cmake/zerk2.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zerk2.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zerk2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
