#pragma once
// Stock documents and movements as the screens read them, and the checks of a document's
// lines against the catalogue. Writing goes through ledger::post_stock only.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::stock {

struct DocumentRow {
  std::int64_t id = 0;
  std::string order_no{};
  std::string direction{};
  std::string sub_type{};
  std::int64_t occurred_at = 0;
  std::string operator_name{};
  std::string remark{};
  std::int64_t created_at = 0;
};

struct DocumentLineRow {
  std::int64_t product_id = 0;
  std::string name{};
  std::int64_t quantity = 0;
  std::int64_t price_cents = 0;
  std::int64_t stock_after = 0;
};

struct MovementRow {
  std::int64_t id = 0;
  std::string order_no{};
  std::string direction{};
  std::string sub_type{};
  std::int64_t occurred_at = 0;
  std::string operator_name{};
  std::int64_t quantity = 0;
  std::int64_t price_cents = 0;
  std::int64_t stock_after = 0;
  std::string remark{};
  std::int64_t product_id = 0;
  std::string product_name{};
};

struct DocumentFilter {
  std::string keyword{};    // part of the document number; empty: any
  std::string direction{};  // "in", "out"; empty: both
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct HistoryFilter {
  std::optional<std::int64_t> product_id{};
  std::string words{};      // name or barcode of the product (live products); empty: any
  std::string direction{};  // "in", "out"; empty: both
  std::int64_t page = 1;
  std::int64_t page_size = 10;
  // Up to this many movements of the matching products, their page is read through the
  // products' movements; above, along the journal (stock_repo.cpp). Both answer the same.
  std::int64_t sorted_up_to = 4000;
};

template <typename Row>
struct Page {
  std::vector<Row> rows{};
  std::int64_t total = 0;
};

Page<DocumentRow> list_documents(Database& db, soci::session& sql, const StoreScope& store,
                                 const DocumentFilter& filter);
std::optional<DocumentRow> find_document(soci::session& sql, const StoreScope& store,
                                         std::int64_t id);
std::vector<DocumentLineRow> document_lines(soci::session& sql, const StoreScope& store,
                                            std::int64_t document_id);
Page<MovementRow> list_movements(Database& db, soci::session& sql, const StoreScope& store,
                                 const HistoryFilter& filter);

// Every product of `ids` must be a live product of the store kept in stock: not found
// ("商品不存在") otherwise, refused for a service ("服务项目不记库存：名称").
void check_stock_products(soci::session& sql, const StoreScope& store,
                          const std::vector<std::int64_t>& ids);

}  // namespace korva::server::stock
