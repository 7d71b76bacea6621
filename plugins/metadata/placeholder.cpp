// Filled in by the plug-in's own sources.
