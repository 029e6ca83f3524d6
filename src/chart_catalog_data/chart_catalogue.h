// The built-in chart catalogue: six chart templates, one per legal form, with
// their proposed accounts under German display groups. Constant data; every
// call builds fresh lists, so callers may change what they get.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart_catalog_data/chart_records.h"

namespace vt::chart {

// Version text shared by every built-in template.
inline constexpr std::string_view kChartTemplateVersion = "2026-09-22.1";

struct CatalogueRow {
  std::string_view number;
  std::string_view name;
};

// A constant list of rows shown under one display group with one kind.
struct ChartCatalogueGroup {
  std::span<const CatalogueRow> rows;
  std::string_view kind;
  std::string_view label;
};

// The six templates in catalogue order: household, association,
// sole_proprietorship, partnership, gmbh, ag.
std::vector<ChartTemplateSummary> chart_template_summaries();

// The proposed accounts of a legal form, in group order (not sorted by
// number). A text naming none of the six forms gets the list of
// "sole_proprietorship".
std::vector<ChartAccount> catalogue_accounts_for_form(std::string_view organization_form);

// The equity accounts that depend on the legal form; empty for
// "partnership" (partners bring their own) and for unknown forms.
std::vector<ChartAccount> catalogue_equity_accounts_for_form(std::string_view organization_form);

// One directly bookable account per row of the group, in row order.
std::vector<ChartAccount> build_group_accounts(const ChartCatalogueGroup& group);

// A directly bookable account with the given texts.
ChartAccount new_chart_account(std::string_view number, std::string_view name, std::string_view kind,
                               std::string_view group);

// One default per (account number, key) pair; the key serves as both role
// key and default key.
std::vector<ChartDefault> build_chart_defaults(
    std::span<const std::pair<std::string_view, std::string_view>> pairs);

}  // namespace vt::chart
