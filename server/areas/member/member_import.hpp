#pragma once
// The member import: sheet rows checked by the column rules and written in one transaction,
// each row on its own savepoint, so one bad row never stops the others. Rows whose mobile or
// card number a live member of the brand already has (or an earlier row of the file) are
// skipped, never overwritten.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/member/xlsx_reader.hpp"
#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::member {

struct ImportFailure {
  std::int64_t row = 0;
  std::string reason;
};

struct ImportResult {
  std::int64_t total = 0;
  std::int64_t created = 0;
  std::int64_t skipped = 0;
  std::int64_t failed = 0;
  std::vector<ImportFailure> failures;  // failed and skipped rows, in sheet order
};

// `rows` are the data rows (the header already checked). Members are registered by `store`;
// opening balances go to the balance ledger as manual movements by `operator_id`; card
// counts become one count card per member, its items matched by name in `store`.
ImportResult import_members(soci::session& sql, Dialect dialect, const StoreScope& store,
                            std::optional<std::int64_t> operator_id,
                            const std::vector<XlsxRow>& rows, std::int64_t now);

}  // namespace korva::server::member
