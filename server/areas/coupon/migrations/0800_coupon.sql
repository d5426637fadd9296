-- Coupons a store defines and the coupons members hold. A definition belongs to its store;
-- a held coupon belongs to the member (brand_id) and is used only in the store that issued it
-- (store_id, the definition's store). Money is integer cents, times Unix seconds.

-- type 1 discount coupon (value: per mille paid, 780 is 7.8 折), 2 amount coupon (value:
-- cents off). min_amount_cents 0: no threshold; max_discount_cents (type 1) 0: no cap.
-- scope_type 1 every item, 2 the items of coupon_products. valid_type 1 valid_days days from
-- the day of claiming, 2 the fixed period [start_at, end_at], which is also the claiming
-- window. total_count 0 is unlimited; issued_count counts every coupon issued and only grows.
-- status 1 listed in the shop (claimable). claim_token makes the promotion link unguessable.
-- Definitions are deleted only while none was issued, so nothing else refers to a deleted one.
CREATE TABLE coupons (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  name_key TEXT NOT NULL DEFAULT '',
  type SMALLINT NOT NULL,
  value BIGINT NOT NULL,
  min_amount_cents BIGINT NOT NULL DEFAULT 0,
  max_discount_cents BIGINT NOT NULL DEFAULT 0,
  scope_type SMALLINT NOT NULL DEFAULT 1,
  valid_type SMALLINT NOT NULL DEFAULT 1,
  valid_days BIGINT NOT NULL DEFAULT 7,
  start_at BIGINT,
  end_at BIGINT,
  per_limit BIGINT NOT NULL DEFAULT 1,
  total_count BIGINT NOT NULL DEFAULT 0,
  issued_count BIGINT NOT NULL DEFAULT 0,
  status SMALLINT NOT NULL DEFAULT 1,
  remark TEXT NOT NULL DEFAULT '',
  claim_token TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX coupons_store ON coupons (store_id, id);

-- The chosen items of a scope 2 coupon (items of the coupon's store).
CREATE TABLE coupon_products (
  coupon_id BIGINT NOT NULL REFERENCES coupons(id),
  product_id BIGINT NOT NULL REFERENCES products(id),
  PRIMARY KEY (coupon_id, product_id)
){{without_rowid}};

-- A coupon a member holds. source 1 claimed by the member, 2 sent by the shop. status 0
-- unused, 1 used (order_id, discount_cents, used_at); an unused coupon past expire_at reads
-- as expired (2), so no job has to mark it. valid_from: a fixed period's start.
CREATE TABLE member_coupons (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  coupon_id BIGINT NOT NULL REFERENCES coupons(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  source SMALLINT NOT NULL,
  status SMALLINT NOT NULL DEFAULT 0,
  valid_from BIGINT NOT NULL DEFAULT 0,
  expire_at BIGINT NOT NULL,
  order_id BIGINT REFERENCES orders(id),
  discount_cents BIGINT NOT NULL DEFAULT 0,
  received_at BIGINT NOT NULL,
  used_at BIGINT
);
CREATE INDEX member_coupons_coupon ON member_coupons (coupon_id, id);
CREATE INDEX member_coupons_member ON member_coupons (member_id, store_id, status);
CREATE INDEX member_coupons_store_received ON member_coupons (store_id, received_at);
CREATE INDEX member_coupons_order ON member_coupons (order_id) WHERE order_id IS NOT NULL;
