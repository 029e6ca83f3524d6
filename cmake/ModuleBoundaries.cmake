# Module boundaries: one line per folder of src/ naming the folders its code
# may include. The direction is
#   shared → database → authorization → domain subsystems → commands → main
# (shared, platform and config form the base). Inside a domain folder, the
# files named *_commands.* are that subsystem's command layer and may also
# include src/commands. The build fails on an include outside these lines
# (see cmake/check_module_boundaries.cmake); a new folder needs its line.
#
# AGAINST would list what points against the direction: none does today.
# An entry is a debt to pay off, never a place to add to.

set(VANTORINE_MODULES "")
macro(vantorine_module name)
  cmake_parse_arguments(_vm "" "" "DEPENDS;AGAINST" ${ARGN})
  list(APPEND VANTORINE_MODULES "${name}")
  set("VANTORINE_MODULE_DEPENDS_${name}" ${_vm_DEPENDS} ${_vm_AGAINST})
endmacro()

# Base.
vantorine_module(shared                    DEPENDS platform)
vantorine_module(platform                  DEPENDS shared config)
vantorine_module(config                    DEPENDS shared)
# Store.
vantorine_module(database                  DEPENDS shared platform)
# Who acts.
vantorine_module(authorization             DEPENDS shared platform database desktop_login)
vantorine_module(desktop_login             DEPENDS shared platform database authorization)
# Domain subsystems.
vantorine_module(chart_catalog_data        DEPENDS shared)
vantorine_module(fiscal_years              DEPENDS shared database authorization chart_catalog_data
                                                   chart_catalog_persistence accounts tenant)
vantorine_module(accounts                  DEPENDS shared database authorization chart_catalog_data
                                                   chart_catalog_persistence fiscal_years)
vantorine_module(chart_catalog_persistence DEPENDS shared database authorization chart_catalog_data accounts fiscal_years)
vantorine_module(tenant                    DEPENDS shared database authorization chart_catalog_data
                                                   chart_catalog_persistence accounts fiscal_years journal)
vantorine_module(journal                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years phase6_attachments year_end_workpaper)
vantorine_module(phase6_attachments        DEPENDS shared platform database authorization chart_catalog_data journal
                                                   creditors portable_backup)
vantorine_module(portable_backup           DEPENDS shared platform database authorization chart_catalog_data
                                                   phase6_attachments)
vantorine_module(creditors                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments posting payments expenses
                                                   phase6_income_expense)
vantorine_module(posting                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal creditors payments expenses)
vantorine_module(payments                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal creditors posting phase6_income_expense)
vantorine_module(expenses                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditors posting
                                                   payments phase6_income_expense)
vantorine_module(phase6_cash_book          DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditors payments
                                                   expenses)
vantorine_module(phase6_income_expense     DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditors payments
                                                   expenses)
vantorine_module(reporting                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal)
vantorine_module(year_end_workpaper        DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years journal year_end)
vantorine_module(year_end                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal reporting year_end_workpaper)
vantorine_module(year_end_archive          DEPENDS shared platform database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments portable_backup
                                                   reporting year_end year_end_workpaper)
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
                                                   year_end_archive wbs commands)

# The domain folders whose *_commands.* files may include src/commands.
set(VANTORINE_COMMAND_LAYER_MODULES
  authorization desktop_login fiscal_years accounts tenant journal phase6_attachments creditors payments expenses
  portable_backup phase6_cash_book phase6_income_expense reporting year_end year_end_workpaper year_end_archive wbs)
