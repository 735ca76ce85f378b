# The page in the browser, built with Emscripten (emcmake) into KL_WEB_DIR:
# index.html, its script and style, the font, the program's JavaScript and
# WebAssembly. Included by the top CMakeLists.txt when EMSCRIPTEN is set.
set(KL_WEB_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder the page is built into")
set(KL_WEB_SOURCE ${CMAKE_SOURCE_DIR}/src/platform/web)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# 8x16 VGA fonts with Unicode tables (Debian's console-setup-linux): the
# first has the double box lines, the second the few letters it lacks.
set(KL_WEB_FONTS)
foreach(font FullGreek-VGA16 Uni2-VGA16)
  find_file(KL_WEB_PSF_${font} ${font}.psf.gz PATHS /usr/share/consolefonts
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KL_WEB_PSF_${font})
    message(FATAL_ERROR "${font}.psf.gz not found: scripts/ensure-tools --web installs it")
  endif()
  list(APPEND KL_WEB_FONTS ${KL_WEB_PSF_${font}})
endforeach()

add_executable(kl_web src/platform/web/web_main.cpp src/platform/web/web_platform.cpp
                      src/platform/web/uploaded_save.cpp src/platform/terminal/key_decoder.cpp)
target_include_directories(kl_web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kl_web PRIVATE kl_game kl_files)
set_target_properties(kl_web PROPERTIES OUTPUT_NAME kestralombardine SUFFIX .js
                                        RUNTIME_OUTPUT_DIRECTORY ${KL_WEB_DIR})
target_compile_options(kl_web PRIVATE -Os)
target_link_options(kl_web PRIVATE
  -Os -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_kl_web_store_save,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
  --pre-js ${KL_WEB_SOURCE}/web_pre.js)
set_property(TARGET kl_web APPEND PROPERTY LINK_DEPENDS ${KL_WEB_SOURCE}/web_pre.js)

# The page's own files, and the font in code page 437 order.
file(GLOB KL_WEB_PAGE CONFIGURE_DEPENDS ${KL_WEB_SOURCE}/page/*)
set(KL_WEB_COPIES)
foreach(file ${KL_WEB_PAGE})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${KL_WEB_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${file} ${KL_WEB_DIR}/${name}
                     DEPENDS ${file})
  list(APPEND KL_WEB_COPIES ${KL_WEB_DIR}/${name})
endforeach()
add_custom_command(OUTPUT ${KL_WEB_DIR}/font.bin
                   COMMAND ${Python3_EXECUTABLE} ${KL_WEB_SOURCE}/make_font.py
                           ${CMAKE_SOURCE_DIR}/src/core/cp437.cpp ${KL_WEB_DIR}/font.bin
                           ${KL_WEB_FONTS}
                   DEPENDS ${KL_WEB_SOURCE}/make_font.py ${CMAKE_SOURCE_DIR}/src/core/cp437.cpp)
# The page itself, with the game's licence in it.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE KL_LICENSE_TEXT)
string(STRIP "${KL_LICENSE_TEXT}" KL_LICENSE_TEXT)
configure_file(${KL_WEB_SOURCE}/index.html.in ${KL_WEB_DIR}/index.html @ONLY)
add_custom_target(kl_web_page ALL DEPENDS ${KL_WEB_COPIES} ${KL_WEB_DIR}/font.bin)
