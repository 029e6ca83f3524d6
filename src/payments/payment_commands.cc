#include "payments/payment_commands.h"

#include "payments/open_item_worklist.h"

namespace vt {

void register_payment_commands(CommandRegistry& registry) {
  registry.add("get_local_supplier_open_items",
               state_command<SupplierOpenItemWorklistFilter>({"request"}, get_local_supplier_open_items));
}

}  // namespace vt
