/*
 * Writes the uses left on held cards together with one movement row per change. CardIssuer
 * prepares three INSERTs once, bound by reference to the fields of its heap-held Bound, so each
 * issue() only assigns fields and executes. The card row goes first, and its RETURNING id fills
 * the card id that the item and movement statements read. Each nonzero opening count then gets a
 * movement. move_card_count changes one count with a guarded UPDATE and records it.
 * reverse_card_counts nets a source's movements per card and item and moves each net back through
 * move_card_count.
 */
#include "ledger/card_ledger.hpp"

#include <tuple>
#include <utility>

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {
namespace {

// Binds the fields of one movement row by name.
struct CardMovementRow {
  long long brand_id = 0;
  long long member_id = 0;
  long long card_id = 0;
  long long item_id = 0;
  // An indicator left at i_null makes SOCI send NULL whatever the paired value holds. item_ind,
  // source_ind and operator_ind carry the optionals of CardCount and Movement this way.
  soci::indicator item_ind = soci::i_null;
  long long store_id = 0;
  std::string kind;
  long long amount = 0;
  long long after = 0;
  std::string source_type;
  long long source_id = 0;
  soci::indicator source_ind = soci::i_null;
  long long operator_id = 0;
  soci::indicator operator_ind = soci::i_null;
  std::string remark;
  long long now = 0;

  // Copies only the descriptive fields of a movement; amount, after and the ids are filled by each
  // caller.
  void set_meta(const Movement& m) {
    kind = m.kind;
    source_type = m.source_type;
    source_id = m.source_id.value_or(0);
    source_ind = m.source_id ? soci::i_ok : soci::i_null;
    operator_id = m.operator_id.value_or(0);
    operator_ind = m.operator_id ? soci::i_ok : soci::i_null;
    remark = m.remark;
  }
};

constexpr const char* kInsertMovement =
    "INSERT INTO member_card_movements (brand_id, member_id, member_card_id, "
    "member_card_item_id, store_id, kind, amount, number_after, source_type, source_id, "
    "operator_id, remark, created_at) VALUES (:brand, :member, :card, :item, :store, :kind, "
    ":amount, :after, :type, :source, :operator, :remark, :now)";

// Attaches the row's fields by reference through the comma operator SOCI overloads on
// prepare_temp_type. A statement built from it therefore reads whatever the fields hold at each
// execute, and the row must outlive that statement.
soci::details::prepare_temp_type bind_movement(soci::details::prepare_temp_type prepared,
                                               CardMovementRow& m) {
  prepared, soci::use(m.brand_id, "brand"), soci::use(m.member_id, "member"),
      soci::use(m.card_id, "card"), soci::use(m.item_id, m.item_ind, "item"),
      soci::use(m.store_id, "store"), soci::use(m.kind, "kind"), soci::use(m.amount, "amount"),
      soci::use(m.after, "after"), soci::use(m.source_type, "type"),
      soci::use(m.source_id, m.source_ind, "source"),
      soci::use(m.operator_id, m.operator_ind, "operator"), soci::use(m.remark, "remark"),
      soci::use(m.now, "now");
  return prepared;
}

}  // namespace

// The issuer's three statements hold the addresses of these fields, which is why Bound lives
// behind a unique_ptr for the issuer's lifetime. issue() overwrites the fields for every card.
struct CardIssuer::Bound {
  CardMovementRow row;
  std::string name;
  int type = kCardCount;
  int valid_type = 1;
  long long valid_until = 0;
  soci::indicator valid_until_ind = soci::i_null;
  long long product_card_id = 0;
  soci::indicator product_card_ind = soci::i_null;
  // Bound as both origin_number and current_number, so a new card opens with equal counts; count
  // plays the same part for an item's two columns.
  long long shared = 0;
  std::string origin;
  long long product_id = 0;
  int number_type = kItemCounted;
  long long count = 0;
  long long cost = 0;
  std::string item_name;
  long long per_use = 1;
  long long price = 0;
  long long charge = 0;
  long long gift = 0;
  long long grade_id = 0;
  soci::indicator grade_ind = soci::i_null;
  long long valid_days = 0;
  std::string expires_on;
  soci::indicator expires_ind = soci::i_null;
  std::optional<soci::statement> card;
  std::optional<soci::statement> item;
  std::optional<soci::statement> movement;
};

CardIssuer::CardIssuer(WriteTx& tx, const StoreScope& store, Movement meta, std::int64_t now)
    : bound_(std::make_unique<Bound>()) {
  auto& b = *bound_;
  auto& sql = tx.sql();
  // An empty kind becomes kIssue, and every opening movement of this issuer then carries it.
  if (meta.kind.empty()) meta.kind = kIssue;
  b.row.brand_id = store.brand_id();
  b.row.store_id = store.store_id();
  b.row.now = now;
  b.row.set_meta(meta);
  // into(b.row.card_id) receives the RETURNING id. That is the very field the item statement binds
  // as :card and the movement statement binds as its card, so this statement must run first in
  // issue().
  b.card.emplace(
      (sql.prepare << "INSERT INTO member_cards (brand_id, member_id, store_id, card_id, name, "
                      "type, origin_number, current_number, valid_type, valid_until, source, "
                      "price_cents, charge_cents, gift_cents, grade_id, valid_days, expires_on, "
                      "created_at, updated_at) VALUES (:brand, :member, :store, :product_card, "
                      ":name, :type, :origin, :current, :valid_type, :valid_until, :source, "
                      ":price, :charge, :gift, :grade, :valid_days, :expires_on, "
                      ":created, :updated) RETURNING id",
       soci::use(b.row.brand_id, "brand"), soci::use(b.row.member_id, "member"),
       soci::use(b.row.store_id, "store"),
       soci::use(b.product_card_id, b.product_card_ind, "product_card"), soci::use(b.name, "name"),
       soci::use(b.type, "type"), soci::use(b.shared, "origin"), soci::use(b.shared, "current"),
       soci::use(b.valid_type, "valid_type"),
       soci::use(b.valid_until, b.valid_until_ind, "valid_until"), soci::use(b.origin, "source"),
       soci::use(b.price, "price"), soci::use(b.charge, "charge"), soci::use(b.gift, "gift"),
       soci::use(b.grade_id, b.grade_ind, "grade"), soci::use(b.valid_days, "valid_days"),
       soci::use(b.expires_on, b.expires_ind, "expires_on"), soci::use(b.row.now, "created"),
       soci::use(b.row.now, "updated"), soci::into(b.row.card_id)));
  // into(b.row.item_id) likewise fills the field the item's opening movement binds.
  b.item.emplace((
      sql.prepare << "INSERT INTO member_card_items (member_card_id, member_id, brand_id, "
                     "product_id, number_type, origin_number, current_number, "
                     "cost_price_cents, name, per_use) VALUES (:card, :member, :brand, "
                     ":product, :number_type, :origin, :current, :cost, :item_name, "
                     ":per_use) RETURNING id",
      soci::use(b.row.card_id, "card"), soci::use(b.row.member_id, "member"),
      soci::use(b.row.brand_id, "brand"), soci::use(b.product_id, "product"),
      soci::use(b.number_type, "number_type"), soci::use(b.count, "origin"),
      soci::use(b.count, "current"), soci::use(b.cost, "cost"), soci::use(b.item_name, "item_name"),
      soci::use(b.per_use, "per_use"), soci::into(b.row.item_id)));
  b.movement.emplace(bind_movement(sql.prepare << kInsertMovement, b.row));
}

CardIssuer::~CardIssuer() = default;

std::int64_t CardIssuer::issue(std::int64_t member_id, const NewCard& card) {
  auto& b = *bound_;
  b.row.member_id = member_id;
  b.name = card.name;
  b.type = card.type;
  b.valid_type = card.valid_type;
  b.valid_until = card.valid_until.value_or(0);
  b.valid_until_ind = card.valid_until ? soci::i_ok : soci::i_null;
  b.product_card_id = card.card_id.value_or(0);
  b.product_card_ind = card.card_id ? soci::i_ok : soci::i_null;
  // Only an all-purpose card keeps a shared total. For other types it is written as 0 and no
  // shared movement is recorded.
  b.shared = card.type == kCardUniversal ? card.shared_count : 0;
  b.origin = card.origin;
  b.price = card.price_cents;
  b.charge = card.charge_cents;
  b.gift = card.gift_cents;
  b.grade_id = card.grade_id.value_or(0);
  b.grade_ind = card.grade_id ? soci::i_ok : soci::i_null;
  b.valid_days = card.valid_days;
  b.expires_on = card.expires_on.value_or("");
  b.expires_ind = card.expires_on ? soci::i_ok : soci::i_null;
  b.card->execute(true);
  b.card->fetch();  // step past the returned row: the statement is done
  const auto card_id = b.row.card_id;
  if (b.shared != 0) {
    // item_ind goes back to NULL so the shared movement is recorded against the card, not an item
    // left from a previous issue on this issuer.
    b.row.item_ind = soci::i_null;
    b.row.amount = b.shared;
    b.row.after = b.shared;
    // Example: a type 2 card with shared_count 10 records amount 10 with number_after 10, matching
    // the card's opening count, so the count equals the sum of its movements.
    b.movement->execute(true);
  }
  for (const auto& item : card.items) {
    b.product_id = item.product_id;
    b.number_type = item.number_type;
    // Unlimited items open at 0 and so get no movement below.
    b.count = item.number_type == kItemCounted ? item.count : 0;
    b.cost = item.cost_price_cents;
    b.item_name = item.name;
    b.per_use = item.per_use;
    b.item->execute(true);
    // After the returned row is fetched, row.item_id holds this item's id, which the movement
    // binds as its item.
    b.item->fetch();
    if (b.count != 0) {
      b.row.item_ind = soci::i_ok;
      b.row.amount = b.count;
      b.row.after = b.count;
      b.movement->execute(true);
    }
  }
  return card_id;
}

std::int64_t issue_card(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                        const NewCard& card, const Movement& meta, std::int64_t now) {
  // Prepares a fresh issuer for a single card; callers issuing many cards in one transaction can
  // keep one CardIssuer instead.
  CardIssuer issuer(tx, store, meta, now);
  return issuer.issue(member_id, card);
}

std::int64_t move_card_count(WriteTx& tx, const StoreScope& store, const CardCount& count,
                             const Movement& movement, std::int64_t now) {
  auto& sql = tx.sql();
  CardMovementRow m;
  m.brand_id = store.brand_id();
  m.store_id = store.store_id();
  m.card_id = count.member_card_id;
  m.item_id = count.item_id.value_or(0);
  m.item_ind = count.item_id ? soci::i_ok : soci::i_null;
  m.amount = movement.amount;
  m.now = now;
  m.set_meta(movement);
  soci::row moved;
  // The guard current_number + amount >= 0 sits in the UPDATE itself, so check and change happen
  // in one statement. :amount and :amount2 bind the same value under two names. Only counted items
  // (number_type 1) match.
  if (count.item_id) {
    sql << "UPDATE member_card_items SET current_number = current_number + :amount "
           "WHERE id = :item AND member_card_id = :card AND brand_id = :brand "
           "AND number_type = 1 AND current_number + :amount2 >= 0 "
           "RETURNING current_number, member_id",
        soci::use(m.amount, "amount"), soci::use(m.item_id, "item"), soci::use(m.card_id, "card"),
        soci::use(m.brand_id, "brand"), soci::use(m.amount, "amount2"), soci::into(moved);
  } else {
    // Only type 2 cards carry a shared total, and only this path moves updated_at.
    sql << "UPDATE member_cards SET current_number = current_number + :amount, "
           "updated_at = :now WHERE id = :card AND brand_id = :brand AND type = 2 "
           "AND current_number + :amount2 >= 0 RETURNING current_number, member_id",
        soci::use(m.amount, "amount"), soci::use(m.now, "now"), soci::use(m.card_id, "card"),
        soci::use(m.brand_id, "brand"), soci::use(m.amount, "amount2"), soci::into(moved);
  }
  // No returned row means either no such card or item in the brand, or a count that would go
  // negative. Example: count 3 and amount -5 gives -2, nothing is updated, the COUNT finds 1, and
  // refused is thrown.
  if (!sql.got_data()) {
    long long found = 0;
    if (count.item_id) {
      sql << "SELECT COUNT(*) FROM member_card_items WHERE id = :item AND member_card_id = "
             ":card AND brand_id = :brand AND number_type = 1",
          soci::use(m.item_id, "item"), soci::use(m.card_id, "card"),
          soci::use(m.brand_id, "brand"), soci::into(found);
    } else {
      sql << "SELECT COUNT(*) FROM member_cards WHERE id = :card AND brand_id = :brand AND "
             "type = 2",
          soci::use(m.card_id, "card"), soci::use(m.brand_id, "brand"), soci::into(found);
    }
    if (found == 0) throw not_found("会员卡不存在");
    throw refused("卡项次数不足");
  }
  // RETURNING answers the new count and the holder, so the movement records the card's member
  // without the caller passing it.
  const RowReader r(moved);
  m.after = r.integer(0);
  m.member_id = r.integer(1);
  soci::statement insert(bind_movement(sql.prepare << kInsertMovement, m));
  insert.execute(true);
  return m.after;
}

std::int64_t reverse_card_counts(WriteTx& tx, const StoreScope& store, const Source& source,
                                 const Reversal& reversal, std::int64_t now) {
  const long long brand_id = store.brand_id();
  const long long source_id = source.id;
  std::vector<std::tuple<std::int64_t, std::optional<std::int64_t>, std::int64_t>> nets;
  {
    // Reversals are recorded under the same source, so once a source has been reversed its groups
    // sum to zero and are skipped; a second call moves nothing. The rowset sits in its own block
    // and is finished before move_card_count issues statements on the session.
    soci::rowset<soci::row> rows =
        (tx.sql().prepare << "SELECT member_card_id, member_card_item_id, SUM(amount) FROM "
                             "member_card_movements WHERE brand_id = :brand AND source_type = "
                             ":type AND source_id = :id GROUP BY member_card_id, "
                             "member_card_item_id ORDER BY member_card_id, member_card_item_id",
         soci::use(brand_id, "brand"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      if (r.integer(2) != 0) nets.emplace_back(r.integer(0), r.optional_integer(1), r.integer(2));
    }
  }
  std::int64_t moved = 0;
  // Example: nets of -2 on one item and -1 on another move +2 and +1 and answer 3. A reversal that
  // would drop a count below zero throws refused from move_card_count.
  for (const auto& [card_id, item_id, net] : nets) {
    move_card_count(
        tx, store, {card_id, item_id},
        {reversal.kind, -net, source.type, source.id, reversal.operator_id, reversal.remark}, now);
    moved -= net;
  }
  return moved;
}

}  // namespace korva::server::ledger
