# The browser build's libraries, from the web library cache that tools/web/libraries.sh builds
# (tools/web.sh passes its prefix as MIRO_WEB_LIBS), as the same targets the desktop build finds.
if(NOT MIRO_WEB_LIBS OR NOT EXISTS "${MIRO_WEB_LIBS}/.complete")
  message(FATAL_ERROR "MIRO_WEB_LIBS must name a built web library cache: build with tools/web.sh")
endif()

# libc++ 13 has coroutines only in <experimental/coroutine> (platform/core/Coroutine.h brings
# them into std, and clang says once per coroutine that it will drop them); exceptions are off
# unless asked for; routines hand over by symmetric transfer, which needs tail calls.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)

function(miro_web_library target)  # the target, then its archives in lib/
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM ARGN PREPEND "${MIRO_WEB_LIBS}/lib/")
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}"
    INTERFACE_INCLUDE_DIRECTORIES "${MIRO_WEB_LIBS}/include;${MIRO_WEB_LIBS}/include/SDL2")
endfunction()
miro_web_library(SDL2::SDL2 libSDL2.a)
miro_web_library(SDL2_image::SDL2_image libSDL2_image.a)
miro_web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a libfreetype.a)
miro_web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a libvorbisfile.a libvorbis.a libogg.a)
miro_web_library(box2d::box2d libbox2d.a)
miro_web_library(pugixml::pugixml libpugixml.a)
miro_web_library(MbedTLS::Crypto libmbedcrypto.a)
miro_web_library(SQLite::SQLite3 libsqlite3.a)
miro_web_library(ZLIB::ZLIB libz.a)
miro_web_library(nlohmann_json::nlohmann_json)
# Header-only in the browser: no compiled spdlog or fmt to link.
miro_web_library(spdlog::spdlog)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)

# utf8proc (the name rule) and vorbisfile (the sounds' lengths) are found through pkg-config, as
# on the desktop: the cache has their .pc files.
set(ENV{PKG_CONFIG_PATH} "${MIRO_WEB_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${MIRO_WEB_LIBS}/lib/pkgconfig")
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
