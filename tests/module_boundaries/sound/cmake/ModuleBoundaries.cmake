# A command layer above its folder and another folder's layer, and a debt
# against the direction: no cycle among the DEPENDS lines.
vantorine_module(commands)
vantorine_module(a        AGAINST b)
vantorine_module(b        DEPENDS a
                          COMMANDS a/*_commands)
set(VANTORINE_COMMAND_LAYER_MODULES a b)
