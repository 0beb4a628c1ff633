# Read by cpack before it makes the packages: both control files name the game's page when the
# packages are made with one (CPACK_OMB_HOMEPAGE, see cmake/Package.cmake).
if(CPACK_OMB_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CPACK_OMB_HOMEPAGE}")
else()
  unset(CPACK_DEBIAN_PACKAGE_HOMEPAGE)
endif()
