-- Orders: every trade at the counter, with the figures the pricing engine answered when it
-- was submitted. Amounts in cents. member_name and member_mobile are as typed or resolved at
-- the time (a walk-in has no member_id). order_number is set last in the submitting
-- transaction (NULL until then, never NULL after a commit).
CREATE TABLE orders (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  order_number TEXT,
  type SMALLINT NOT NULL,
  member_id BIGINT REFERENCES members(id),
  member_name TEXT NOT NULL DEFAULT '',
  member_mobile TEXT NOT NULL DEFAULT '',
  operator_id BIGINT REFERENCES accounts(id),
  payment_id BIGINT,
  payment_name TEXT NOT NULL DEFAULT '',
  total_original_cents BIGINT NOT NULL,
  deduct_cents BIGINT NOT NULL DEFAULT 0,
  grade_discount_cents BIGINT NOT NULL DEFAULT 0,
  change_give_cents BIGINT NOT NULL DEFAULT 0,
  coupon_id BIGINT NOT NULL DEFAULT 0,
  coupon_name TEXT NOT NULL DEFAULT '',
  coupon_discount_cents BIGINT NOT NULL DEFAULT 0,
  integral_used BIGINT NOT NULL DEFAULT 0,
  integral_deduct_cents BIGINT NOT NULL DEFAULT 0,
  balance_cents BIGINT NOT NULL DEFAULT 0,
  card_deduct_cents BIGINT NOT NULL DEFAULT 0,
  pay_cents BIGINT NOT NULL DEFAULT 0,
  integral_earned BIGINT NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  images TEXT NOT NULL DEFAULT '[]',
  refunded_at BIGINT,
  deleted_at BIGINT,
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX orders_store_number ON orders (store_id, order_number);
CREATE INDEX orders_store_live ON orders (store_id, id) WHERE deleted_at IS NULL;
CREATE INDEX orders_member ON orders (member_id, id) WHERE member_id IS NOT NULL;

-- The lines of an order: the list price and the sold unit price, the line total (price ×
-- number) and its amount after the grade, the order discount and the coupon (what
-- performance and commission count). Line staff are the commission records of the line.
CREATE TABLE order_lines (
  id {{id}},
  order_id BIGINT NOT NULL REFERENCES orders(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  line_no INTEGER NOT NULL,
  type SMALLINT NOT NULL,
  product_id BIGINT NOT NULL,
  product_name TEXT NOT NULL,
  list_price_cents BIGINT NOT NULL,
  price_cents BIGINT NOT NULL,
  number BIGINT NOT NULL,
  total_cents BIGINT NOT NULL,
  amount_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL DEFAULT 0,
  member_card_id BIGINT,
  member_card_item_id BIGINT
);
CREATE INDEX order_lines_order ON order_lines (order_id, line_no);

-- The daily sequence of order numbers per store (day: the local date as YYMMDD).
CREATE TABLE order_number_counters (
  store_id BIGINT NOT NULL REFERENCES stores(id),
  day INTEGER NOT NULL,
  last INTEGER NOT NULL,
  PRIMARY KEY (store_id, day)
){{without_rowid}};

-- Submissions by Idempotency-Key: a repeated key answers the stored answer. Kept 24 hours.
CREATE TABLE deal_idempotency (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  idem_key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  order_id BIGINT,
  answer TEXT,
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX deal_idempotency_key ON deal_idempotency (store_id, idem_key);
CREATE INDEX deal_idempotency_age ON deal_idempotency (store_id, created_at);
