-- The sales ledger: every change of an item's sales_count, signed, with the count after it,
-- so the count is the sum of its movements and a refund takes back what its order added.
CREATE TABLE product_sales_movements (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  product_id BIGINT NOT NULL REFERENCES products(id),
  quantity BIGINT NOT NULL,
  sales_after BIGINT NOT NULL,
  source_type TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX product_sales_movements_product ON product_sales_movements (store_id, product_id, id);
CREATE INDEX product_sales_movements_source ON product_sales_movements (store_id, source_type, source_id) WHERE source_id IS NOT NULL;

-- Stock documents are found by what caused them when a source is reversed.
CREATE INDEX stock_documents_source ON stock_documents (store_id, source_type, source_id) WHERE source_id IS NOT NULL;
