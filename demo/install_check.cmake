# Installs the build into a fresh prefix and checks what a desktop finds
# there: qvr with its movie decoder and COLLADA reader beside it, the demo
# game folder and the menu entry that starts qvr in it. Then plays a few
# frames of the installed game with the installed qvr.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DMOVIE_DECODER=<module file name>
#         -DCOLLADA_READER=<module file name> -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${PREFIX}/share/applications/qvr-demo.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "no menu entry at ${entry}")
endif()
file(STRINGS "${entry}" exec REGEX "^Exec=")
file(STRINGS "${entry}" path REGEX "^Path=")
string(REPLACE "Exec=" "" exec "${exec}")
string(REPLACE "Path=" "" path "${path}")
if(NOT exec STREQUAL "${PREFIX}/bin/qvr" OR NOT EXISTS "${exec}")
  message(FATAL_ERROR "the entry starts '${exec}', not the installed qvr")
endif()
# qvr loads the movie decoder from its own folder when a movie opens, and
# the COLLADA reader when a 3D model is read.
get_filename_component(bin "${exec}" DIRECTORY)
if(NOT MOVIE_DECODER OR NOT EXISTS "${bin}/${MOVIE_DECODER}")
  message(FATAL_ERROR "no movie decoder '${MOVIE_DECODER}' beside the installed qvr in ${bin}")
endif()
if(NOT COLLADA_READER OR NOT EXISTS "${bin}/${COLLADA_READER}")
  message(FATAL_ERROR "no COLLADA reader '${COLLADA_READER}' beside the installed qvr in ${bin}")
endif()
foreach(file startup.xml script.int image.int sound.int scene.int)
  if(NOT EXISTS "${path}/${file}")
    message(FATAL_ERROR "the entry's folder '${path}' has no ${file}")
  endif()
endforeach()

# The installed qvr in the entry's folder, as the desktop starts it.
set(ENV{QVR_HEADLESS} 1)
set(ENV{QVR_CLICK_EVERY} 1)
set(ENV{QVR_QUIT_AFTER_FRAMES} 20)
set(ENV{QVR_MSGBOX_ANSWER} yes)
set(ENV{XDG_DATA_HOME} "${PREFIX}/home/data")
set(ENV{XDG_CONFIG_HOME} "${PREFIX}/home/config")
execute_process(COMMAND "${exec}" WORKING_DIRECTORY "${path}" RESULT_VARIABLE result
                ERROR_VARIABLE errors TIMEOUT 300)
if(NOT result EQUAL 0 OR errors MATCHES "起動エラー")
  message(FATAL_ERROR "the installed game did not run (${result}):\n${errors}")
endif()
