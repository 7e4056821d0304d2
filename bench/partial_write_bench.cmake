td_add_bench(partial_write_bench td_app td_sim)
