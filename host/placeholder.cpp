// Filled in by the subsystem sources.
