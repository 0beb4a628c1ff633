# Run by cpack once the files are staged, before the packages are made: the game package's
# AppStream data is written from the addresses cpack was given (CPACK_OMB_*, see
# cmake/Package.cmake), so that it always agrees with the control files.
include(${CPACK_OMB_SOURCE_DIR}/packaging/AppStream.cmake)
set(staged
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/game${CPACK_PACKAGING_INSTALL_PREFIX}/share/metainfo/com.tallowind.onemorebite.metainfo.xml")
if(NOT EXISTS "${staged}")
  message(FATAL_ERROR "the staged game package has no AppStream data at ${staged}")
endif()
omb_screenshot_base(base "${CPACK_OMB_HOMEPAGE}" "${CPACK_OMB_SCREENSHOT_BASE}")
omb_write_metainfo(${CPACK_OMB_SOURCE_DIR}/packaging/com.tallowind.onemorebite.metainfo.xml.in
  "${staged}" "${CPACK_OMB_VERSION}" "${CPACK_OMB_HOMEPAGE}" "${CPACK_OMB_BUG_TRACKER}"
  "${base}")
