td_add_bench(lkx_bench td_editions td_sim)
