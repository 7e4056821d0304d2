// The link layer lands with the port framework.
