td_add_bench(datagram_bench td_editions td_sim)
