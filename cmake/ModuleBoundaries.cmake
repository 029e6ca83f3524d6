# Module boundaries: one line per folder of src/ naming the folders its code
# may include. The direction is
#   shared → database → authorization → domain subsystems → commands → main
# (shared, config and platform form the base). Inside a domain folder, the
# files named *_commands.* are that subsystem's command layer: they stand
# above their folder and may include what it may, src/commands, the command
# layers of the folders it may include, and what COMMANDS names besides.
# The build fails on an include outside these lines, and on a cycle among
# the DEPENDS lines (see cmake/check_module_boundaries.cmake); a new folder
# needs its line. `cmake -DSOURCE_DIR=. -DMEASURE=ON -P
# cmake/check_module_boundaries.cmake` prints the include graph.
#
# AGAINST lists what points against the direction; the cycle check leaves it
# out. An entry is a debt to pay off, never a place to add to.

set(VANTORINE_MODULES "")
macro(vantorine_module name)
  cmake_parse_arguments(_vm "" "" "DEPENDS;AGAINST;COMMANDS" ${ARGN})
  list(APPEND VANTORINE_MODULES "${name}")
  set("VANTORINE_MODULE_DEPENDS_${name}" ${_vm_DEPENDS})
  set("VANTORINE_MODULE_AGAINST_${name}" ${_vm_AGAINST})
  set("VANTORINE_MODULE_COMMANDS_${name}" ${_vm_COMMANDS})
endmacro()

# Base.
vantorine_module(shared                    AGAINST platform)
vantorine_module(config                    DEPENDS shared)
vantorine_module(platform                  DEPENDS shared config)
# Store.
vantorine_module(database                  DEPENDS shared platform)
# Who acts.
vantorine_module(authorization             DEPENDS shared platform database
                                           AGAINST desktop_login)
vantorine_module(desktop_login             DEPENDS shared platform database authorization
                                           COMMANDS authorization/*_commands)
# Domain subsystems.
vantorine_module(chart_catalog_data        DEPENDS shared)
vantorine_module(fiscal_years              DEPENDS shared database authorization chart_catalog_data
                                           AGAINST chart_catalog_persistence accounts tenant)
vantorine_module(accounts                  DEPENDS shared database authorization chart_catalog_data fiscal_years
                                           COMMANDS chart_catalog_persistence)
vantorine_module(chart_catalog_persistence DEPENDS shared database authorization chart_catalog_data accounts fiscal_years)
vantorine_module(tenant                    DEPENDS shared database authorization chart_catalog_data
                                                   chart_catalog_persistence accounts fiscal_years journal)
vantorine_module(journal                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years
                                           AGAINST phase6_attachments year_end_workpaper)
vantorine_module(phase6_attachments        DEPENDS shared platform database authorization chart_catalog_data journal
                                           AGAINST portable_backup
                                           COMMANDS creditors)
vantorine_module(portable_backup           DEPENDS shared platform database authorization chart_catalog_data
                                                   phase6_attachments)
vantorine_module(phase6_income_expense     DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments
                                           AGAINST creditors payments expenses)
vantorine_module(posting                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal
                                           AGAINST creditors payments expenses)
vantorine_module(payments                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal posting phase6_income_expense
                                           AGAINST creditors)
vantorine_module(expenses                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditors posting
                                                   payments phase6_income_expense)
vantorine_module(creditors                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments posting payments
                                                   phase6_income_expense
                                           AGAINST expenses)
vantorine_module(phase6_cash_book          DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditors payments
                                                   expenses)
vantorine_module(reporting                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal)
vantorine_module(year_end                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal reporting
                                           AGAINST year_end_workpaper)
vantorine_module(year_end_workpaper        DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years journal year_end)
vantorine_module(year_end_archive          DEPENDS shared platform database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments portable_backup
                                                   reporting year_end year_end_workpaper
                                           COMMANDS portable_backup/*_commands)
vantorine_module(wbs                       DEPENDS shared platform database authorization chart_catalog_data journal
                                                   phase6_attachments accounts fiscal_years tenant phase6_cash_book)
# Commands and the binaries.
vantorine_module(commands                  DEPENDS shared database authorization desktop_login portable_backup)
vantorine_module(platform/gtk              DEPENDS shared platform config commands)
vantorine_module(main                      DEPENDS shared platform config database authorization desktop_login
                                                   portable_backup chart_catalog_data fiscal_years accounts
                                                   chart_catalog_persistence tenant journal phase6_attachments
                                                   creditors posting payments expenses phase6_cash_book
                                                   phase6_income_expense reporting year_end year_end_workpaper
                                                   year_end_archive wbs commands platform/gtk)

# The domain folders whose *_commands.* files may include src/commands.
set(VANTORINE_COMMAND_LAYER_MODULES
  authorization desktop_login fiscal_years accounts tenant journal phase6_attachments creditors payments expenses
  portable_backup phase6_cash_book phase6_income_expense reporting year_end year_end_workpaper year_end_archive wbs)
