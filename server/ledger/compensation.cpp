/*
 * Undoes what one source moved, one kind of figure per function. Each reads the source's movements
 * that are not compensations themselves and that no row names in reverses_id. It applies the
 * negated amount to the running figure with an UPDATE guarded against going below zero, then
 * records a compensating movement whose reverses_id names the original. Compensated originals drop
 * out of that reading query, so a second run for the same source finds nothing. Balance and points
 * share compensate_member_figure through a MemberTable. Stock is put back by posting opposite
 * stock documents and then linking their movements to the originals.
 */
#include "ledger/compensation.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {
namespace {

// An empty kinds list selects every kind; otherwise only the listed kinds are compensated.
bool wanted(const Compensation& how, const std::string& kind) {
  return how.kinds.empty() ||
         std::find(how.kinds.begin(), how.kinds.end(), kind) != how.kinds.end();
}

// The source's movements of `table` not compensated yet (and not compensations themselves).
// `columns` are read in order; `scope_column` is brand_id or store_id.
std::string uncompensated(const std::string& columns, const std::string& table,
                          const std::string& scope_column, const std::string& order_by) {
  // The names are spliced into the text, and every caller passes fixed literals. For the sales
  // table it reads "SELECT m.id, m.product_id, m.quantity FROM product_sales_movements m WHERE
  // m.store_id = :scope …", with :scope, :type and :id bound by name.
  return "SELECT " + columns + " FROM " + table + " m WHERE m." + scope_column +
         " = :scope AND m.source_type = :type AND m.source_id = :id AND m.reverses_id IS NULL "
         "AND NOT EXISTS (SELECT 1 FROM " +
         table + " c WHERE c.reverses_id = m.id) ORDER BY " + order_by;
}

// Describes one figure kept on members: the running column, its movement table with the amount and
// after columns, and the refusal used when the caller gives none.
struct MemberTable {
  const char* member_column;
  const char* table;
  const char* amount_column;
  const char* after_column;
  const char* short_message;
};

// Balance and points differ only in these names, so one routine serves both.
constexpr MemberTable kBalance{"balance_cents", "member_balance_movements", "amount_cents",
                               "balance_after_cents", "会员余额不足"};
constexpr MemberTable kPoints{"integral", "member_points_movements", "amount", "balance_after",
                              "会员积分不足"};

// owner is the member for balance and points and the product for sales, where kind stays empty.
struct Original {
  long long id = 0;
  long long owner = 0;  // member or product
  long long amount = 0;
  std::string kind{};
};

std::int64_t compensate_member_figure(WriteTx& tx, const MemberTable& t, const StoreScope& store,
                                      const Source& source, const Compensation& how,
                                      std::int64_t now) {
  auto& sql = tx.sql();
  long long brand_id = store.brand_id();
  long long store_id = store.store_id();
  long long source_id = source.id;
  std::vector<Original> originals;
  {
    // The originals are read in full and the rowset closed before the UPDATE and INSERT statements
    // are prepared on the same session. Rows come in member order, then id order.
    soci::rowset<soci::row> rows =
        (sql.prepare << uncompensated(
             std::string("m.id, m.member_id, m.") + t.amount_column + ", m.kind", t.table,
             "brand_id", "m.member_id, m.id"),
         soci::use(brand_id, "scope"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      Original o{r.integer(0), r.integer(1), r.integer(2), r.text(3)};
      // Zero amounts change nothing and are skipped, as are kinds the caller did not ask for.
      if (o.amount != 0 && wanted(how, o.kind)) originals.push_back(std::move(o));
    }
  }
  const std::string column = t.member_column;
  // Both prepared statements below hold references to these locals; the loop assigns them before
  // each execute.
  long long member_id = 0, delta = 0, after = 0, original_id = 0, at = now;
  long long operator_id = how.operator_id.value_or(0);
  soci::indicator operator_ind = how.operator_id ? soci::i_ok : soci::i_null;
  soci::indicator after_ind = soci::i_null;
  // The column name comes from the MemberTable. :delta and :delta2 carry the same value, and
  // RETURNING yields the new figure into after.
  soci::statement move =
      (sql.prepare << "UPDATE members SET " + column + " = " + column +
                          " + :delta, updated_at = :now WHERE id = :member AND brand_id = :brand "
                          "AND " +
                          column + " + :delta2 >= 0 RETURNING " + column,
       soci::use(delta, "delta"), soci::use(at, "now"), soci::use(member_id, "member"),
       soci::use(brand_id, "brand"), soci::use(delta, "delta2"), soci::into(after, after_ind));
  soci::statement record =
      (sql.prepare << std::string("INSERT INTO ") + t.table +
                          " (brand_id, member_id, store_id, kind, " + t.amount_column + ", " +
                          t.after_column +
                          ", source_type, source_id, operator_id, remark, reverses_id, "
                          "created_at) VALUES (:brand, :member, :store, :kind, :amount, :after, "
                          ":type, :source, :operator, :remark, :original, :now)",
       soci::use(brand_id, "brand"), soci::use(member_id, "member"), soci::use(store_id, "store"),
       soci::use(how.kind, "kind"), soci::use(delta, "amount"), soci::use(after, "after"),
       soci::use(source.type, "type"), soci::use(source_id, "source"),
       soci::use(operator_id, operator_ind, "operator"), soci::use(how.remark, "remark"),
       soci::use(original_id, "original"), soci::use(at, "now"));
  std::int64_t moved = 0;
  for (const auto& o : originals) {
    member_id = o.owner;
    delta = -o.amount;
    original_id = o.id;
    // Reset before each execute so an i_ok left from the previous original cannot hide an update
    // that matched no row.
    after_ind = soci::i_null;
    // A false execute means no member matched or the figure would go negative. Example: balance
    // 1000 and an original recharge of +3000 give delta -3000, and 1000 - 3000 < 0 refuses
    // "会员余额不足" unless how.short_message is set.
    if (!move.execute(true) || after_ind != soci::i_ok) {
      long long found = 0;
      sql << "SELECT COUNT(*) FROM members WHERE id = :member AND brand_id = :brand",
          soci::use(member_id, "member"), soci::use(brand_id, "brand"), soci::into(found);
      // The COUNT separates a member missing from the brand, answered as not found, from a figure
      // that is merely too low.
      if (found == 0) throw not_found("会员不存在");
      throw refused(how.short_message.empty() ? t.short_message : how.short_message);
    }
    move.fetch();  // step past the returned row: the statement is done
    // Records the negated amount, the figure after it, and the original's id as reverses_id.
    record.execute(true);
    // Answers the sum of deltas: originals of +3000 and -500 answer -2500.
    moved += delta;
  }
  return moved;
}

}  // namespace

std::int64_t compensate_balance(WriteTx& tx, const StoreScope& store, const Source& source,
                                const Compensation& how, std::int64_t now) {
  // Compensates the source's balance movements in cents.
  return compensate_member_figure(tx, kBalance, store, source, how, now);
}

std::int64_t compensate_points(WriteTx& tx, const StoreScope& store, const Source& source,
                               const Compensation& how, std::int64_t now) {
  // Compensates the source's points movements.
  return compensate_member_figure(tx, kPoints, store, source, how, now);
}

// Compensates card counts movement by movement with one-shot statements rather than prepared ones.
// Any failure, including a missing card or item, is answered as refused.
std::int64_t compensate_card_counts(WriteTx& tx, const StoreScope& store, const Source& source,
                                    const Compensation& how, std::int64_t now) {
  auto& sql = tx.sql();
  long long brand_id = store.brand_id();
  long long store_id = store.store_id();
  long long source_id = source.id;
  struct CardOriginal {
    long long id, member_id, card_id;
    std::optional<std::int64_t> item_id;
    long long amount;
  };
  std::vector<CardOriginal> originals;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << uncompensated(
             "m.id, m.member_id, m.member_card_id, m.member_card_item_id, m.amount, m.kind",
             "member_card_movements", "brand_id", "m.member_card_id, m.member_card_item_id, m.id"),
         soci::use(brand_id, "scope"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      // Column 4 is the amount and column 5 the kind; zero amounts and unwanted kinds are skipped.
      if (r.integer(4) == 0 || !wanted(how, r.text(5))) continue;
      originals.push_back(
          {r.integer(0), r.integer(1), r.integer(2), r.optional_integer(3), r.integer(4)});
    }
  }
  long long at = now;
  long long operator_id = how.operator_id.value_or(0);
  soci::indicator operator_ind = how.operator_id ? soci::i_ok : soci::i_null;
  std::int64_t moved = 0;
  for (const auto& o : originals) {
    long long delta = -o.amount;
    long long card_id = o.card_id;
    long long item_id = o.item_id.value_or(0);
    soci::indicator item_ind = o.item_id ? soci::i_ok : soci::i_null;
    long long after = 0;
    soci::indicator after_ind = soci::i_null;
    // An item movement moves that counted item (number_type 1). A movement without an item moves
    // the type 2 card's shared total, and only that path sets updated_at.
    if (o.item_id) {
      sql << "UPDATE member_card_items SET current_number = current_number + :delta WHERE id = "
             ":item AND member_card_id = :card AND brand_id = :brand AND number_type = 1 AND "
             "current_number + :delta2 >= 0 RETURNING current_number",
          soci::use(delta, "delta"), soci::use(item_id, "item"), soci::use(card_id, "card"),
          soci::use(brand_id, "brand"), soci::use(delta, "delta2"), soci::into(after, after_ind);
    } else {
      sql << "UPDATE member_cards SET current_number = current_number + :delta, updated_at = "
             ":now WHERE id = :card AND brand_id = :brand AND type = 2 AND current_number + "
             ":delta2 >= 0 RETURNING current_number",
          soci::use(delta, "delta"), soci::use(at, "now"), soci::use(card_id, "card"),
          soci::use(brand_id, "brand"), soci::use(delta, "delta2"), soci::into(after, after_ind);
    }
    // No row or a NULL count both refuse. Example: an original use of -2 compensates with +2 and
    // cannot fail the guard; an original issue of +5 fails once more than 0 of it has been used.
    if (!sql.got_data() || after_ind != soci::i_ok) {
      throw refused(how.short_message.empty() ? "卡项次数不足" : how.short_message);
    }
    // The member comes from the original movement, not from the update.
    long long member_id = o.member_id;
    long long original_id = o.id;
    sql << "INSERT INTO member_card_movements (brand_id, member_id, member_card_id, "
           "member_card_item_id, store_id, kind, amount, number_after, source_type, source_id, "
           "operator_id, remark, reverses_id, created_at) VALUES (:brand, :member, :card, :item, "
           ":store, :kind, :amount, :after, :type, :source, :operator, :remark, :original, :now)",
        soci::use(brand_id, "brand"), soci::use(member_id, "member"), soci::use(card_id, "card"),
        soci::use(item_id, item_ind, "item"), soci::use(store_id, "store"),
        soci::use(how.kind, "kind"), soci::use(delta, "amount"), soci::use(after, "after"),
        soci::use(source.type, "type"), soci::use(source_id, "source"),
        soci::use(operator_id, operator_ind, "operator"), soci::use(how.remark, "remark"),
        soci::use(original_id, "original"), soci::use(at, "now");
    moved += delta;
  }
  return moved;
}

// Compensates the members' cumulative recharge, consumption and visit totals. Unlike the others it
// applies no kind filter and skips no zero rows.
std::int64_t compensate_member_totals(WriteTx& tx, const StoreScope& store, const Source& source,
                                      std::int64_t now) {
  auto& sql = tx.sql();
  long long brand_id = store.brand_id();
  long long store_id = store.store_id();
  long long source_id = source.id;
  struct TotalsOriginal {
    long long id, member_id, recharge, consume, times;
  };
  std::vector<TotalsOriginal> originals;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << uncompensated(
             "m.id, m.member_id, m.recharge_cents, m.consume_cents, m.consume_times",
             "member_total_movements", "brand_id", "m.member_id, m.id"),
         soci::use(brand_id, "scope"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      originals.push_back({r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.integer(4)});
    }
  }
  long long at = now;
  std::int64_t moved = 0;
  for (const auto& o : originals) {
    long long member_id = o.member_id, original_id = o.id;
    long long recharge = -o.recharge, consume = -o.consume, times = -o.times;
    long long id = 0;
    // All three totals move together under three guards, so one total that would go negative
    // refuses the whole row. RETURNING id only shows that a row was updated.
    sql << "UPDATE members SET total_recharge_cents = total_recharge_cents + :recharge, "
           "total_consume_cents = total_consume_cents + :consume, total_consume_times = "
           "total_consume_times + :times, updated_at = :now WHERE id = :member AND brand_id = "
           ":brand AND total_recharge_cents + :recharge2 >= 0 AND total_consume_cents + "
           ":consume2 >= 0 AND total_consume_times + :times2 >= 0 RETURNING id",
        soci::use(recharge, "recharge"), soci::use(consume, "consume"), soci::use(times, "times"),
        soci::use(at, "now"), soci::use(member_id, "member"), soci::use(brand_id, "brand"),
        soci::use(recharge, "recharge2"), soci::use(consume, "consume2"),
        soci::use(times, "times2"), soci::into(id);
    // A member missing from the brand is also answered by this refusal.
    if (!sql.got_data()) throw refused("会员累计数据不足");
    // occurred_at of the compensation is now, not the original's time.
    sql << "INSERT INTO member_total_movements (brand_id, member_id, store_id, recharge_cents, "
           "consume_cents, consume_times, occurred_at, source_type, source_id, reverses_id, "
           "created_at) VALUES (:brand, :member, :store, :recharge, :consume, :times, :at, "
           ":type, :source, :original, :now)",
        soci::use(brand_id, "brand"), soci::use(member_id, "member"), soci::use(store_id, "store"),
        soci::use(recharge, "recharge"), soci::use(consume, "consume"), soci::use(times, "times"),
        soci::use(at, "at"), soci::use(source.type, "type"), soci::use(source_id, "source"),
        soci::use(original_id, "original"), soci::use(at, "now");
    // Answers recharge plus consumption in cents and leaves times out. Example: an original of
    // 5000, 2000 and 1 is compensated by -5000, -2000 and -1, adding -7000.
    moved += recharge + consume;
  }
  return moved;
}

// Sales counts belong to a store, so both the reading query and the UPDATE are scoped by store_id
// rather than brand.
std::int64_t compensate_sales(WriteTx& tx, const StoreScope& store, const Source& source,
                              std::int64_t now) {
  auto& sql = tx.sql();
  long long store_id = store.store_id();
  long long source_id = source.id;
  std::vector<Original> originals;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << uncompensated("m.id, m.product_id, m.quantity", "product_sales_movements",
                                      "store_id", "m.product_id, m.id"),
         soci::use(store_id, "scope"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      // Zero quantities are skipped; the kind is left empty because sales movements are read
      // without one.
      if (r.integer(2) != 0) originals.push_back({r.integer(0), r.integer(1), r.integer(2), {}});
    }
  }
  long long product_id = 0, delta = 0, after = 0, original_id = 0, at = now;
  soci::indicator after_ind = soci::i_null;
  soci::statement move =
      (sql.prepare << "UPDATE products SET sales_count = sales_count + :delta WHERE id = :id AND "
                      "store_id = :store AND sales_count + :delta2 >= 0 RETURNING sales_count",
       soci::use(delta, "delta"), soci::use(product_id, "id"), soci::use(store_id, "store"),
       soci::use(delta, "delta2"), soci::into(after, after_ind));
  soci::statement record =
      (sql.prepare << "INSERT INTO product_sales_movements (store_id, product_id, quantity, "
                      "sales_after, source_type, source_id, reverses_id, created_at) VALUES "
                      "(:store, :product, :quantity, :after, :type, :source, :original, :now)",
       soci::use(store_id, "store"), soci::use(product_id, "product"), soci::use(delta, "quantity"),
       soci::use(after, "after"), soci::use(source.type, "type"), soci::use(source_id, "source"),
       soci::use(original_id, "original"), soci::use(at, "now"));
  std::int64_t moved = 0;
  for (const auto& o : originals) {
    product_id = o.owner;
    delta = -o.amount;
    original_id = o.id;
    after_ind = soci::i_null;
    // A missing product and a sales count that would go below zero both give this refusal.
    if (!move.execute(true) || after_ind != soci::i_ok) throw refused("商品销量不足");
    move.fetch();
    record.execute(true);
    moved += delta;
  }
  return moved;
}

// Reads the source's uncompensated stock movements through their documents. Out movements become
// lines of an incoming entry, putting goods back, and in movements become lines of an outgoing
// one. At most two documents are posted, inbound first, and each posted document's movements are
// then given reverses_id values.
std::vector<PostedStock> compensate_stock(WriteTx& tx, const StoreScope& store,
                                          const Source& source, const StockReversal& reversal,
                                          StockFloor floor, std::int64_t now,
                                          std::string_view timezone) {
  auto& sql = tx.sql();
  long long store_id = store.store_id();
  long long source_id = source.id;
  // Both entries carry the caller's sub type, time, operator and remark, and the original source,
  // so the new documents answer to the same source.
  StockEntry back_in{.direction = Direction::kIn,
                     .sub_type = reversal.sub_type,
                     .occurred_at = reversal.occurred_at,
                     .operator_id = reversal.operator_id,
                     .remark = reversal.remark,
                     .source_type = source.type,
                     .source_id = source.id};
  StockEntry back_out = back_in;
  back_out.direction = Direction::kOut;
  std::vector<long long> in_originals, out_originals;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT m.id, m.product_id, m.direction, m.quantity, m.price_cents FROM "
                        "stock_movements m JOIN stock_documents d ON d.id = m.document_id WHERE "
                        "d.store_id = :store AND d.source_type = :type AND d.source_id = :id AND "
                        "m.reverses_id IS NULL AND NOT EXISTS (SELECT 1 FROM stock_movements c "
                        "WHERE c.reverses_id = m.id) ORDER BY m.product_id, m.id",
         soci::use(store_id, "store"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      const StockLine line{r.integer(1), r.integer(3), r.integer(4)};
      // Any direction other than "out" is treated as an in movement and taken back out.
      if (r.text(2) == "out") {
        back_in.lines.push_back(line);
        in_originals.push_back(r.integer(0));
      } else {
        back_out.lines.push_back(line);
        out_originals.push_back(r.integer(0));
      }
    }
  }
  // post_stock writes the lines in product order (stable), as they are listed here, so the
  // document's movements in id order answer the originals in this order.
  const auto link = [&](const PostedStock& posted, const std::vector<long long>& originals) {
    // Pairs the i-th movement of the new document, in id order, with the i-th original. If the
    // counts differ, pairing stops at the shorter list.
    long long document_id = posted.document_id;
    std::vector<long long> written;
    {
      soci::rowset<long long> ids =
          (sql.prepare << "SELECT id FROM stock_movements WHERE document_id = :doc ORDER BY id",
           soci::use(document_id, "doc"));
      for (const auto id : ids) written.push_back(id);
    }
    for (std::size_t i = 0; i < written.size() && i < originals.size(); ++i) {
      long long id = written[i], original_id = originals[i];
      sql << "UPDATE stock_movements SET reverses_id = :original WHERE id = :id",
          soci::use(original_id, "original"), soci::use(id, "id");
    }
  };
  std::vector<PostedStock> posted;
  // An entry with no lines posts nothing, so a source with nothing left to compensate answers an
  // empty vector.
  if (!back_in.lines.empty()) {
    posted.push_back(post_stock(tx, store, back_in, floor, now, timezone));
    link(posted.back(), in_originals);
  }
  if (!back_out.lines.empty()) {
    posted.push_back(post_stock(tx, store, back_out, floor, now, timezone));
    link(posted.back(), out_originals);
  }
  return posted;
}

}  // namespace korva::server::ledger
