-- What a top-up order credited (the order's recharge_products): the amount put on the
-- member's balance (balance top-up: product_id NULL, amount_cents) or the uses issued per
-- service (count top-up: product_id, name, number, and the held card they were issued on).
CREATE TABLE order_recharges (
  id {{id}},
  order_id BIGINT NOT NULL REFERENCES orders(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  product_id BIGINT,
  name TEXT NOT NULL,
  number BIGINT NOT NULL DEFAULT 0,
  amount_cents BIGINT NOT NULL DEFAULT 0,
  member_card_id BIGINT
);
CREATE INDEX order_recharges_order ON order_recharges (order_id, id);
