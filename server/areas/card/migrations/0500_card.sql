-- Card products of a store: what the store sells as member cards (count cards, all-purpose
-- count cards, stored-value cards, duration cards) and the items they contain. Cards members
-- hold are copies kept in member_cards (the member area); a deleted card product keeps its
-- row (deleted_at) so the held cards and orders that name it stay readable.
-- Money is integer cents, times Unix seconds.

-- type 1 次卡, 2 通卡 (products_count uses shared by the items), 3 储值卡 (charge_cents and
-- gift_cents credited to the balance, grade_id given to the buyer), 4 时长卡.
-- valid_type 1 permanent, 2 valid_days days from the opening (always 2 for type 4).
-- name_key is the name with ASCII letters in lower case, what the keywords filter compares.
CREATE TABLE cards (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  type SMALLINT NOT NULL,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL DEFAULT '',
  price_cents BIGINT NOT NULL DEFAULT 0,
  products_count BIGINT NOT NULL DEFAULT 0,
  charge_cents BIGINT NOT NULL DEFAULT 0,
  gift_cents BIGINT NOT NULL DEFAULT 0,
  grade_id BIGINT,
  valid_type SMALLINT NOT NULL DEFAULT 1,
  valid_days BIGINT NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  sort BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  deleted_at BIGINT
);
CREATE INDEX cards_live ON cards (store_id, sort, id) WHERE deleted_at IS NULL;
CREATE INDEX cards_live_type ON cards (store_id, type, sort, id) WHERE deleted_at IS NULL;

-- The items of a card product in the order chosen. number: type 1 and 4 uses of the item
-- (0 with number_type 2, unlimited), type 2 uses taken from the card's total per consumption.
CREATE TABLE card_items (
  card_id BIGINT NOT NULL REFERENCES cards(id),
  position INTEGER NOT NULL,
  product_id BIGINT NOT NULL REFERENCES products(id),
  number BIGINT NOT NULL,
  number_type SMALLINT NOT NULL DEFAULT 1,
  PRIMARY KEY (card_id, position)
){{without_rowid}};
