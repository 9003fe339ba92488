# How a host becomes a web page: linked against VeltraDX7 on the web, an
# executable gets the link options below, and veltra_add_web_page (in
# VeltraDX7WebPage.cmake, installed with the package) writes it as a page
# (platform/web/page.html around it), its .js and its .wasm. The host's own
# message loop stays as it is: the engine gives the browser a turn at every
# presented frame through ASYNCIFY, which lets a running C++ loop pause and
# resume inside the browser's event loop.
target_link_options(VeltraDX7 INTERFACE
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','ENV','addRunDependency','removeRunDependency']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']")
set_property(GLOBAL PROPERTY VELTRA_WEB_PAGE_SHELL ${PROJECT_SOURCE_DIR}/platform/web/page.html)
include(${CMAKE_CURRENT_LIST_DIR}/VeltraDX7WebPage.cmake)
