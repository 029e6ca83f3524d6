// One step of the schema chain as the runner sees it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::migrations {

// The record and commit failure phrases of a step.
enum class Phrases { Finished, Marked, Logged };

// How foreign-key enforcement is handled around the step. Steps that rebuild a
// referenced table switch enforcement off outside their transaction and check
// the references before they commit.
enum class ForeignKeys { On, OffForRename, Off };

using StepResult = Outcome<void>;
// A body returns its complete failure (kind Store when the database failed).
using StepBody = std::function<StepResult(sql::Connection&)>;

struct Step {
  std::int64_t version = 0;  // 0: the unversioned chart-template step
  std::string label;         // empty: every failure is the SQLite text alone
  Phrases phrases = Phrases::Finished;
  ForeignKeys foreign_keys = ForeignKeys::On;
  StepBody body;
  StepBody pre_check;  // runs before anything is switched or begun
};

// Runs one batch of statements; on failure `failure_text` + the SQLite text
// (kind Store).
StepResult batch(sql::Connection& db, std::string_view sql, std::string_view failure_text);

// Steps, in run order (ascending, chart-template step between 10 and 11).
const std::vector<Step>& all_steps();


}  // namespace vt::migrations
