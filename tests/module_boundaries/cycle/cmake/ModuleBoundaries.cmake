# Three folders in a ring: no pair points at each other, the ring is a cycle.
vantorine_module(a DEPENDS b)
vantorine_module(b DEPENDS c)
vantorine_module(c DEPENDS a)
set(VANTORINE_COMMAND_LAYER_MODULES "")
