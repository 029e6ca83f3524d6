# Module boundaries: one line per folder of src/ naming the folders its code
# may include. The direction is
#   shared → database → authorization → domain subsystems → commands → main
# (shared, config and platform form the base). Inside a domain folder, the
# files named *_commands.* are that subsystem's command layer: they stand
# above their folder and may include what it may, src/commands, and what
# COMMANDS names besides (another folder's command layer as
# "<folder>/*_commands"); no other file of the folder includes them.
# The build fails on an include outside these lines, and on a cycle among
# the DEPENDS lines (see cmake/check_module_boundaries.cmake); a new folder
# needs its line. `cmake -DSOURCE_DIR=. -DMEASURE=ON -P
# cmake/check_module_boundaries.cmake` prints the include graph.
#
#   vantorine_module(<folder> [DEPENDS <folder>...] [AGAINST <folder>...]
#                    [COMMANDS <folder> | <folder>/*_commands ...])
#
# AGAINST would list what points against the direction (the cycle check
# leaves it out): none does today. An entry is a debt to pay off, never a
# place to add to.

# Base.
vantorine_module(shared)
vantorine_module(config                    DEPENDS shared)
vantorine_module(platform                  DEPENDS shared config)
# Store.
vantorine_module(database                  DEPENDS shared platform)
# Who acts.
vantorine_module(authorization             DEPENDS shared config platform database
                                           COMMANDS desktop_login)
vantorine_module(desktop_login             DEPENDS shared config platform database authorization
                                           COMMANDS authorization/*_commands)
# Domain subsystems.
vantorine_module(chart_catalog_data        DEPENDS shared)
vantorine_module(fiscal_years              DEPENDS shared database authorization chart_catalog_data)
vantorine_module(accounts                  DEPENDS shared database authorization chart_catalog_data fiscal_years
                                           COMMANDS chart_catalog_persistence)
vantorine_module(chart_catalog_persistence DEPENDS shared database authorization chart_catalog_data accounts fiscal_years)
vantorine_module(tenant                    DEPENDS shared database authorization chart_catalog_data
                                                   chart_catalog_persistence accounts fiscal_years journal)
vantorine_module(journal                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years
                                           COMMANDS phase6_attachments)
vantorine_module(phase6_attachments        DEPENDS shared platform database authorization chart_catalog_data journal
                                           COMMANDS creditor_records)
vantorine_module(portable_backup           DEPENDS shared platform database authorization chart_catalog_data
                                                   phase6_attachments)
# The rows of creditor documents, supplier contacts, open balances, payments
# and reimbursements: posting and income/expense read them, and creditors,
# payments and expenses, which call both, stand above.
vantorine_module(creditor_records          DEPENDS shared database authorization chart_catalog_data)
vantorine_module(posting                   DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal creditor_records)
vantorine_module(phase6_income_expense     DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditor_records)
vantorine_module(payments                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal creditor_records posting
                                                   phase6_income_expense)
vantorine_module(expenses                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditor_records
                                                   posting payments phase6_income_expense
                                           COMMANDS creditors)
vantorine_module(creditors                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditor_records
                                                   posting payments phase6_income_expense expenses)
vantorine_module(phase6_cash_book          DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_attachments creditor_records
                                                   creditors payments expenses)
vantorine_module(reporting                 DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal phase6_income_expense
                                                   year_end_workpaper)
vantorine_module(year_end                  DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years tenant journal creditor_records reporting
                                                   year_end_workpaper)
vantorine_module(year_end_workpaper        DEPENDS shared database authorization chart_catalog_data accounts
                                                   fiscal_years journal
                                           COMMANDS year_end)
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
                                                   creditor_records creditors posting payments expenses phase6_cash_book
                                                   phase6_income_expense reporting year_end year_end_workpaper
                                                   year_end_archive wbs commands platform/gtk)

# The domain folders whose *_commands.* files may include src/commands.
set(VANTORINE_COMMAND_LAYER_MODULES
  authorization desktop_login fiscal_years accounts tenant journal phase6_attachments creditors payments expenses
  portable_backup phase6_cash_book phase6_income_expense reporting year_end year_end_workpaper year_end_archive wbs)
