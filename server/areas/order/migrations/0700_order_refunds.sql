-- Refunds compensate movement by movement: a compensating row names the movement it takes
-- back in reverses_id, and the unique index lets each movement be taken back at most once,
-- whatever runs at the same moment. Movements written before carry NULL.
ALTER TABLE member_balance_movements ADD COLUMN reverses_id BIGINT;
ALTER TABLE member_points_movements ADD COLUMN reverses_id BIGINT;
ALTER TABLE member_card_movements ADD COLUMN reverses_id BIGINT;
ALTER TABLE member_total_movements ADD COLUMN reverses_id BIGINT;
ALTER TABLE product_sales_movements ADD COLUMN reverses_id BIGINT;
ALTER TABLE stock_movements ADD COLUMN reverses_id BIGINT;
CREATE UNIQUE INDEX member_balance_movements_reverses ON member_balance_movements (reverses_id) WHERE reverses_id IS NOT NULL;
CREATE UNIQUE INDEX member_points_movements_reverses ON member_points_movements (reverses_id) WHERE reverses_id IS NOT NULL;
CREATE UNIQUE INDEX member_card_movements_reverses ON member_card_movements (reverses_id) WHERE reverses_id IS NOT NULL;
CREATE UNIQUE INDEX member_total_movements_reverses ON member_total_movements (reverses_id) WHERE reverses_id IS NOT NULL;
CREATE UNIQUE INDEX product_sales_movements_reverses ON product_sales_movements (reverses_id) WHERE reverses_id IS NOT NULL;
CREATE UNIQUE INDEX stock_movements_reverses ON stock_movements (reverses_id) WHERE reverses_id IS NOT NULL;

-- Who refunded an order (refunded_at says when).
ALTER TABLE orders ADD COLUMN refund_operator_id BIGINT REFERENCES accounts(id);

-- The order list by the time an order was made.
CREATE INDEX orders_store_created ON orders (store_id, created_at) WHERE deleted_at IS NULL;

-- The cloud receipt printer bound to a store (at most one), by its serial number. status:
-- 0 offline, 1 normal, 2 fault, as its driver last reported.
CREATE TABLE cloud_printers (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL DEFAULT '',
  sn TEXT NOT NULL,
  status SMALLINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX cloud_printers_store ON cloud_printers (store_id);
