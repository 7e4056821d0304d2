if(TD_BUILD_UI)
  td_add_bench(ztk_topology_bench td_service_ui)
endif()
