"""Building blocks of the simulated receiver (HTTP, FTP, page registry, state)."""
