# Included by game/CMakeLists.txt: the build-time settings header, and the JNI bridge with
# its test inside a real JVM (only where a JDK is found).

# --- Settings -------------------------------------------------------------------------------
set(OMB_STORE_KEY "q7Rb!2mZx#Lw" CACHE STRING "Key of protected store entries (12 printable characters)")
set(OMB_CONFIG_KEY "Tw8*kP3vN!r6Yq0@hZs" CACHE STRING "Key of the game-services configuration file (19 printable characters)")
set(OMB_GAME_SERVICES_CONFIG_FILE "config/config_game_services.json" CACHE STRING "Enciphered game-services configuration asset")
set(OMB_GAME_SERVICES_CONFIG_FILE_CHINA "config/config_game_services_cn.json" CACHE STRING "Its China release variant")
set(OMB_APPSFLYER_DEV_KEY "" CACHE STRING "Attribution SDK developer key (22 letters and digits; empty by default)")
set(OMB_BONUS_EVENT_NAME "af_bonus" CACHE STRING "Attribution event name of the bonus actions")
set(OMB_BONUS_CONTENT_KEY "af_content" CACHE STRING "Attribution parameter carrying the bonus content")
set(OMB_SHARE_PAGE_LINK "https://tallowind.example/social" CACHE STRING "The maker's social-network page")
set(OMB_MORE_APPS_PAGE "" CACHE STRING "Catalogue page of the maker's apps (empty: the page shows that there is nothing to show)")
set(OMB_STORE_PAGE_HOST "https://play.google.com" CACHE STRING "The public store whose details page the review opens")
set(OMB_USER_SERVICE_HOST "" CACHE STRING "Host of the device-login user service (empty: no login)")
set(OMB_USER_SERVICE_CREDENTIAL "" CACHE STRING "user:password of the user service (empty by default)")
set(OMB_PACKAGE_NAME "com.tallowind.onemorebite" CACHE STRING "Application id")
option(OMB_CHINA_RELEASE "Build the China release (no game services, review or consent region check)" OFF)

function(omb_check_setting name length)
  string(LENGTH "${${name}}" actual)
  if(length GREATER 0 AND NOT actual EQUAL length)
    message(FATAL_ERROR "${name} must be ${length} characters long, not ${actual}")
  endif()
  if("${${name}}" MATCHES "[^ -~]" OR "${${name}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${name} must be printable ASCII without quotes or backslashes")
  endif()
endfunction()
omb_check_setting(OMB_STORE_KEY 12)
omb_check_setting(OMB_CONFIG_KEY 19)
foreach(setting OMB_GAME_SERVICES_CONFIG_FILE OMB_GAME_SERVICES_CONFIG_FILE_CHINA
    OMB_APPSFLYER_DEV_KEY OMB_BONUS_EVENT_NAME OMB_BONUS_CONTENT_KEY OMB_SHARE_PAGE_LINK
    OMB_MORE_APPS_PAGE OMB_STORE_PAGE_HOST OMB_USER_SERVICE_HOST OMB_USER_SERVICE_CREDENTIAL
    OMB_PACKAGE_NAME)
  omb_check_setting(${setting} 0)
endforeach()
if(OMB_CHINA_RELEASE)
  set(OMB_CHINA_RELEASE_VALUE true)
else()
  set(OMB_CHINA_RELEASE_VALUE false)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/GameSettings.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/include/GameSettings.h @ONLY)
target_include_directories(game SYSTEM PUBLIC ${RAPIDJSON_INCLUDE_DIR})

# --- The JNI bridge ---------------------------------------------------------------------------
# Built where a JDK is found (scripts/setup.sh installs one); the phone build links it into
# the game's shared library, and tests/jvm/ runs it inside a real JVM.
find_package(JNI COMPONENTS JVM)
if(JNI_FOUND)
  file(GLOB_RECURSE GAME_JNI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/jni/*.cpp)
  add_library(game_jni STATIC ${GAME_JNI_SOURCES})
  target_include_directories(game_jni SYSTEM PUBLIC ${JNI_INCLUDE_DIRS})
  target_link_libraries(game_jni PUBLIC game)
else()
  message(STATUS "No JDK found: the JNI bridge and its JVM test are not built")
endif()
