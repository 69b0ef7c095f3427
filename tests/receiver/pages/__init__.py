"""Page modules of the simulated receiver: every module here with register(registry) is loaded."""
