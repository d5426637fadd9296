-- Commission rules: how the staff of one job are paid when credited on a trade line of one
-- object (a product, a service, quick payments, a card product). Rates are basis points
-- (1250 = 12.50 %), amounts cents.
CREATE TABLE commission_rules (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  configurable_type SMALLINT NOT NULL,
  configurable_id BIGINT NOT NULL,
  job_id BIGINT NOT NULL REFERENCES jobs(id),
  type SMALLINT NOT NULL,
  rate_bp BIGINT NOT NULL DEFAULT 0,
  fixed_cents BIGINT NOT NULL DEFAULT 0,
  deduct_cost SMALLINT NOT NULL DEFAULT 0,
  share_out TEXT,
  appoint_type SMALLINT NOT NULL DEFAULT 2,
  appoint_value BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX commission_rules_object
  ON commission_rules (store_id, configurable_type, configurable_id, job_id);
CREATE INDEX commission_rules_job ON commission_rules (job_id);

-- What each staff member earned on each order line. Written only by deal submission (kind
-- 'deal') and reversed only by a refund (kind 'refund', the same figures negated, once).
-- job_id is the staff member's job at the time; it names no row, so a job can be deleted
-- later.
CREATE TABLE commission_records (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  order_id BIGINT NOT NULL,
  order_line_id BIGINT NOT NULL,
  staff_id BIGINT NOT NULL REFERENCES accounts(id),
  job_id BIGINT,
  configurable_type SMALLINT NOT NULL,
  configurable_id BIGINT NOT NULL,
  kind TEXT NOT NULL,
  performance_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  appoint_commission_cents BIGINT NOT NULL,
  is_appoint SMALLINT NOT NULL,
  is_manual SMALLINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX commission_records_store_time ON commission_records (store_id, created_at);
CREATE INDEX commission_records_staff_time ON commission_records (store_id, staff_id, created_at);
CREATE INDEX commission_records_order ON commission_records (order_id);
CREATE UNIQUE INDEX commission_records_once
  ON commission_records (order_line_id, staff_id, kind);
