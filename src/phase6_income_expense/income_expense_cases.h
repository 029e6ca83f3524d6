// The reference cases of the income/expense method: which kind of business
// event happened and which existing rows it concerns. A case carries ids
// only (the batch payment also its shares, the reclassification the new
// account and a reason); amounts, dates and accounts are read when it is
// recorded. The creditor, payment and expense flows build their case in
// memory; the command submit_local_income_expense_entry reads any of the ten
// from JSON, tagged by `referenceCaseId`.
//
// Reading takes every text as it comes (nothing trimmed, nothing refused for
// being empty) and looks nothing up; a repeated key is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/decode.h"

namespace vt {

// One share of a batch payment: the document it settles and its amount.
struct IncomeExpenseNativeAllocationInput {
  std::string document_id;
  std::int64_t amount_minor = 0;
  static constexpr auto decoding() {
    using A = IncomeExpenseNativeAllocationInput;
    return decode::record<A>("IncomeExpenseNativeAllocationInput", decode::UnknownKeys::Reject,
                             decode::field("documentId", &A::document_id),
                             decode::field("amountMinor", &A::amount_minor))
        .long_array_expecting(decode::LongArray::StructWithElements);
  }
};

// The case records. In the array form the case's values follow the case
// id; too many are refused by the number of keys "in sequence".
template <class Case, class... Fields>
constexpr auto income_expense_case_record(std::string_view name, Fields... fields) {
  return decode::record<Case>(name, decode::UnknownKeys::Reject, fields...)
      .long_array_expecting(decode::LongArray::ElementsInSequence);
}

// "IE-01": an expense paid at once, the direct-expense document and its payment.
struct Ie01DirectPaidExpense {
  std::string document_id;
  std::string payment_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie01DirectPaidExpense>(
        "Ie01DirectPaidExpense", decode::field("documentId", &Ie01DirectPaidExpense::document_id),
        decode::field("paymentId", &Ie01DirectPaidExpense::payment_id));
  }
};

// "IE-02": a supplier invoice taken up as an administrative open item.
struct Ie02AdministrativeInvoice {
  std::string document_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie02AdministrativeInvoice>(
        "Ie02AdministrativeInvoice", decode::field("documentId", &Ie02AdministrativeInvoice::document_id));
  }
};

// "IE-03": one payment of an invoice recorded as IE-02.
struct Ie03PartialPayment {
  std::string original_record_id;
  std::string payment_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie03PartialPayment>(
        "Ie03PartialPayment", decode::field("originalRecordId", &Ie03PartialPayment::original_record_id),
        decode::field("paymentId", &Ie03PartialPayment::payment_id));
  }
};

// "IE-04": one payment spread over several invoices.
struct Ie04BatchPayment {
  std::string payment_id;
  std::vector<IncomeExpenseNativeAllocationInput> allocations;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie04BatchPayment>("Ie04BatchPayment",
                                                        decode::field("paymentId", &Ie04BatchPayment::payment_id),
                                                        decode::field("allocations", &Ie04BatchPayment::allocations));
  }
};

// "IE-05": a supplier credit against an invoice recorded as IE-02.
struct Ie05AdministrativeCredit {
  std::string original_record_id;
  std::string credit_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie05AdministrativeCredit>(
        "Ie05AdministrativeCredit", decode::field("originalRecordId", &Ie05AdministrativeCredit::original_record_id),
        decode::field("creditId", &Ie05AdministrativeCredit::credit_id));
  }
};

// "IE-05-standalone": a supplier credit that names no invoice (stored as IE-05).
struct Ie05StandaloneAdministrativeCredit {
  std::string credit_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie05StandaloneAdministrativeCredit>(
        "Ie05StandaloneAdministrativeCredit",
        decode::field("creditId", &Ie05StandaloneAdministrativeCredit::credit_id));
  }
};

// "IE-06": money refunded on an expense recorded as IE-01 or IE-03.
struct Ie06ExpenseRefund {
  std::string original_record_id;
  std::string refund_payment_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie06ExpenseRefund>(
        "Ie06ExpenseRefund", decode::field("originalRecordId", &Ie06ExpenseRefund::original_record_id),
        decode::field("refundPaymentId", &Ie06ExpenseRefund::refund_payment_id));
  }
};

// "IE-07": an expense paid privately and owed to the owner.
struct Ie07PrivateExpense {
  std::string document_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie07PrivateExpense>(
        "Ie07PrivateExpense", decode::field("documentId", &Ie07PrivateExpense::document_id));
  }
};

// "IE-08": repayment of a private expense recorded as IE-07.
struct Ie08PrivateExpenseSettlement {
  std::string original_record_id;
  std::string reimbursement_payment_id;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie08PrivateExpenseSettlement>(
        "Ie08PrivateExpenseSettlement",
        decode::field("originalRecordId", &Ie08PrivateExpenseSettlement::original_record_id),
        decode::field("reimbursementPaymentId", &Ie08PrivateExpenseSettlement::reimbursement_payment_id));
  }
};

// "IE-09": an IE-01 expense moved to another expense account.
struct Ie09ExpenseReclassification {
  std::string original_record_id;
  std::string correct_category_account_id;
  std::string reason;
  static constexpr auto decoding() {
    return income_expense_case_record<Ie09ExpenseReclassification>(
        "Ie09ExpenseReclassification",
        decode::field("originalRecordId", &Ie09ExpenseReclassification::original_record_id),
        decode::field("correctCategoryAccountId", &Ie09ExpenseReclassification::correct_category_account_id),
        decode::field("reason", &Ie09ExpenseReclassification::reason));
  }
};

// The ten cases in declaration order (the refusal of an unknown case id
// lists them in this order).
using IncomeExpenseReferenceCase =
    std::variant<Ie01DirectPaidExpense, Ie02AdministrativeInvoice, Ie03PartialPayment, Ie04BatchPayment,
                 Ie05AdministrativeCredit, Ie05StandaloneAdministrativeCredit, Ie06ExpenseRefund, Ie07PrivateExpense,
                 Ie08PrivateExpenseSettlement, Ie09ExpenseReclassification>;

// The case id a case is submitted under ("IE-05-standalone" for the
// standalone credit).
std::string_view income_expense_case_id(const IncomeExpenseReferenceCase& reference_case);

// The argument of reverse_local_income_expense_entry.
struct IncomeExpenseReversalRequest {
  std::string original_record_id;
  std::string reason;
  static constexpr auto decoding() {
    using R = IncomeExpenseReversalRequest;
    return decode::record<R>("IncomeExpenseReversalRequest", decode::UnknownKeys::Reject,
                             decode::field("originalRecordId", &R::original_record_id),
                             decode::field("reason", &R::reason));
  }
};

}  // namespace vt

template <>
inline constexpr auto vt::decode::choice_of<vt::IncomeExpenseReferenceCase> =
    vt::decode::Choice<vt::Ie01DirectPaidExpense, vt::Ie02AdministrativeInvoice, vt::Ie03PartialPayment,
                       vt::Ie04BatchPayment, vt::Ie05AdministrativeCredit, vt::Ie05StandaloneAdministrativeCredit,
                       vt::Ie06ExpenseRefund, vt::Ie07PrivateExpense, vt::Ie08PrivateExpenseSettlement,
                       vt::Ie09ExpenseReclassification>{
        "IncomeExpenseReferenceCase",
        "referenceCaseId",
        {vt::decode::variant<vt::Ie01DirectPaidExpense>("IE-01"),
         vt::decode::variant<vt::Ie02AdministrativeInvoice>("IE-02"),
         vt::decode::variant<vt::Ie03PartialPayment>("IE-03"), vt::decode::variant<vt::Ie04BatchPayment>("IE-04"),
         vt::decode::variant<vt::Ie05AdministrativeCredit>("IE-05"),
         vt::decode::variant<vt::Ie05StandaloneAdministrativeCredit>("IE-05-standalone"),
         vt::decode::variant<vt::Ie06ExpenseRefund>("IE-06"), vt::decode::variant<vt::Ie07PrivateExpense>("IE-07"),
         vt::decode::variant<vt::Ie08PrivateExpenseSettlement>("IE-08"),
         vt::decode::variant<vt::Ie09ExpenseReclassification>("IE-09")}};
