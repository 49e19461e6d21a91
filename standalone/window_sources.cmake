# The main window and the preferences dialog: sources and libraries the program links.
set(VARNIX_APP_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
)
set(VARNIX_APP_WINDOW_LIBS "")
