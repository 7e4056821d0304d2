if(TD_BUILD_UI)
  td_add_bench(terminal_log_bench td_scripts_ui)
endif()
