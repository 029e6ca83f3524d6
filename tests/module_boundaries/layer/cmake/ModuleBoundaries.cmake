# A file below its folder's command layer includes it.
vantorine_module(commands)
vantorine_module(a)
set(VANTORINE_COMMAND_LAYER_MODULES a)
