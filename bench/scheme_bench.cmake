if(TD_BUILD_UI)
  td_add_bench(scheme_bench td_scheme_ui td_sim)
endif()
