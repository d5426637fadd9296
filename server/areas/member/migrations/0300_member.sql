-- Members and grades of a brand (shared by all its stores), the member ledgers (balance and
-- points movements), and the cards members hold with their remaining counts.
-- Money is integer cents, times Unix seconds, flags SMALLINT 0/1.

-- has_discount 1: members of the grade pay discount/100 折 (discount 850 is 8.5 折,
-- 85 % of the price). item_limit 1: only the items of member_grade_items are discounted.
CREATE TABLE member_grades (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  name TEXT NOT NULL,
  has_discount SMALLINT NOT NULL DEFAULT 0,
  discount BIGINT,
  fast_consume_discount SMALLINT NOT NULL DEFAULT 0,
  balance_only SMALLINT NOT NULL DEFAULT 0,
  item_limit SMALLINT NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX member_grades_name ON member_grades (brand_id, name);

-- Items (products and services of the brand's stores) a grade with item_limit 1 discounts.
CREATE TABLE member_grade_items (
  grade_id BIGINT NOT NULL REFERENCES member_grades(id) ON DELETE CASCADE,
  product_id BIGINT NOT NULL,
  PRIMARY KEY (grade_id, product_id)
){{without_rowid}};

-- store_id is the store that registered the member. A deleted member (recycle bin) keeps
-- its row with deleted_at set. mobile and number are unique among the brand's live members;
-- number_key is the card number with ASCII letters upper-cased, *_rev the reversed text,
-- so the words filter finds a prefix or an ending through an index range.
-- balance_cents and integral are kept by the ledgers below, in the same transaction as the
-- movement that changes them (member_ledger.hpp); nothing else writes them.
CREATE TABLE members (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  pid BIGINT NOT NULL DEFAULT 0,
  name TEXT{{bytewise}} NOT NULL,
  avatar TEXT NOT NULL DEFAULT '',
  gender SMALLINT NOT NULL DEFAULT 0,
  number TEXT NOT NULL DEFAULT '',
  number_key TEXT{{bytewise}} NOT NULL DEFAULT '',
  number_rev TEXT{{bytewise}} NOT NULL DEFAULT '',
  mobile TEXT{{bytewise}} NOT NULL DEFAULT '',
  mobile_rev TEXT{{bytewise}} NOT NULL DEFAULT '',
  birthday TEXT,
  grade_id BIGINT REFERENCES member_grades(id),
  balance_cents BIGINT NOT NULL DEFAULT 0,
  integral BIGINT NOT NULL DEFAULT 0,
  total_recharge_cents BIGINT NOT NULL DEFAULT 0,
  total_consume_cents BIGINT NOT NULL DEFAULT 0,
  total_consume_times BIGINT NOT NULL DEFAULT 0,
  first_consume_at BIGINT,
  last_consume_at BIGINT,
  openid TEXT NOT NULL DEFAULT '',
  unionid TEXT NOT NULL DEFAULT '',
  bind_token TEXT NOT NULL,
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  deleted_at BIGINT
);
CREATE INDEX members_live ON members (brand_id, id) WHERE deleted_at IS NULL;
CREATE INDEX members_trashed ON members (brand_id, deleted_at, id) WHERE deleted_at IS NOT NULL;
CREATE UNIQUE INDEX members_mobile ON members (brand_id, mobile) WHERE deleted_at IS NULL AND mobile <> '';
CREATE UNIQUE INDEX members_number ON members (brand_id, number_key) WHERE deleted_at IS NULL AND number_key <> '';
CREATE INDEX members_mobile_rev ON members (brand_id, mobile_rev) WHERE deleted_at IS NULL AND mobile_rev <> '';
CREATE INDEX members_number_rev ON members (brand_id, number_rev) WHERE deleted_at IS NULL AND number_rev <> '';
CREATE INDEX members_name ON members (brand_id, name) WHERE deleted_at IS NULL;
CREATE INDEX members_grade ON members (grade_id) WHERE grade_id IS NOT NULL;
CREATE UNIQUE INDEX members_bind_token ON members (bind_token);

-- The balance ledger: every change of a member's stored balance, signed, with the balance
-- after it. kind: manual, recharge, consume, refund (see server/README.md); source names
-- what caused it ("import", "order", …) and source_id its record.
CREATE TABLE member_balance_movements (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  kind TEXT NOT NULL,
  amount_cents BIGINT NOT NULL,
  balance_after_cents BIGINT NOT NULL,
  source TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  operator_id BIGINT REFERENCES accounts(id),
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX member_balance_movements_member ON member_balance_movements (member_id, id);

-- The points ledger, the same shape.
CREATE TABLE member_points_movements (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  kind TEXT NOT NULL,
  amount BIGINT NOT NULL,
  balance_after BIGINT NOT NULL,
  source TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  operator_id BIGINT REFERENCES accounts(id),
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX member_points_movements_member ON member_points_movements (member_id, id);

-- Cards a member holds. card_id is the card product it was sold from (none for counts
-- brought in by the import); type 1 count card, 2 all-purpose count card, 3 stored value,
-- 4 duration card. origin_number/current_number: a type 2 card's total uses.
-- valid_type 1 permanent, 2 until valid_until.
CREATE TABLE member_cards (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  card_id BIGINT,
  name TEXT NOT NULL,
  type SMALLINT NOT NULL,
  origin_number BIGINT NOT NULL DEFAULT 0,
  current_number BIGINT NOT NULL DEFAULT 0,
  valid_type SMALLINT NOT NULL DEFAULT 1,
  valid_until BIGINT,
  source TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX member_cards_member ON member_cards (member_id, id);

-- The items of a held card with their remaining uses. number_type 1 counted, 2 unlimited.
CREATE TABLE member_card_items (
  id {{id}},
  member_card_id BIGINT NOT NULL REFERENCES member_cards(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  product_id BIGINT NOT NULL,
  number_type SMALLINT NOT NULL DEFAULT 1,
  origin_number BIGINT NOT NULL DEFAULT 0,
  current_number BIGINT NOT NULL DEFAULT 0,
  cost_price_cents BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX member_card_items_card ON member_card_items (member_card_id);
CREATE INDEX member_card_items_member ON member_card_items (member_id);
