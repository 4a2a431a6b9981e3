include(CMakePackageConfigHelpers)
include(cmake/zerk2_headers.cmake)

# Headers go to include/zerk2/<folder>/: a consumer writes
# #include <zerk2/connection/database.h>. The headers name each other by
# their folder ("host/rtl/component.h"), so include/zerk2 is on the path too.
foreach(header IN LISTS ZERK2_PUBLIC_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zerk2/${dir})
endforeach()

# zerk2_warnings stays behind: a consumer's warning flags are its own.
set(ZERK2_INSTALL_TARGETS zerk2_host_rtl zerk2_host_db zerk2_host zerk2_esql_value zerk2_esql_sql
  zerk2_esql_core zerk2_esql zerk2_client zerk2_connection zerk2_statement zerk2_dataset
  zerk2_package zerk2)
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

# pkg-config lists the parts that are real archives, dependents first. The
# archives are static, so what they need is listed for every link, not only
# for --static.
set(ZERK2_PC_LIBS "")
foreach(part zerk2_package zerk2_dataset zerk2_statement zerk2_connection zerk2_client
             zerk2_host_db zerk2_host_rtl zerk2_esql_core zerk2_esql_sql zerk2_esql_value)
  get_target_property(kind ${part} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    string(APPEND ZERK2_PC_LIBS " -l${part}")
  endif()
endforeach()
# The prefix is found from where zerk2.pc lies, so the package still works
# after cmake --install --prefix OTHER or a move of the whole tree.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZERK2_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(ZERK2_PC_PREFIX "\${pcfiledir}/${_up}")
endif()
set(ZERK2_PC_DL "")
if(CMAKE_DL_LIBS)
  set(ZERK2_PC_DL " -l${CMAKE_DL_LIBS}")
endif()
configure_file(cmake/zerk2.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zerk2.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zerk2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
