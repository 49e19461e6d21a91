# The main window and the preferences dialog: sources and libraries the program links.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
set(VARNIX_APP_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_backend.cpp
  ${CMAKE_SOURCE_DIR}/platform/igraphics/gtk_editor_area.cpp
)
set(VARNIX_APP_WINDOW_LIBS PkgConfig::GTK3)
