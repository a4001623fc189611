# wxWidgets 3.2 (GTK 3) as two interface targets: OrvoWx::core (core, base) for the window layer
# of the platform, OrvoWx::app (core, base, adv, aui, html) for the application's windows. The
# headers are system headers, so their warnings do not fail our build.
function(orvo_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  # wx leaves _T to WinTypes.h.
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS} wxNO__T)
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

if(NOT TARGET OrvoWx::core)
  orvo_wx_target(OrvoWx::core core base)
  orvo_wx_target(OrvoWx::app core base adv aui html)
  # The card controls of the GUI module: the property grid and the script editor besides.
  orvo_wx_target(OrvoWx::cards core base adv aui propgrid stc)
endif()

# The browser windows of the GUI module: wx web view over WebKitGTK, whose own API turns scripts
# off (GetNativeBackend).
if(NOT TARGET OrvoWx::web)
  orvo_wx_target(OrvoWx::web core base webview)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
  target_link_libraries(OrvoWx::web INTERFACE PkgConfig::WEBKIT2GTK)
endif()
