-- The store's catalogue: categories, units, products and services; the search index of
-- their names and barcodes; the stock ledger (documents and their movements).
-- Money is integer cents, times Unix seconds, flags SMALLINT 0/1.

CREATE TABLE product_categories (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX product_categories_store ON product_categories (store_id, sort, id);

CREATE TABLE product_units (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX product_units_store ON product_units (store_id, id);

-- type 1 is a product (kept in stock), 2 a service. A deleted item keeps its row
-- (deleted_at set) so stock movements and orders that name it stay readable.
-- search_key is the lower-cased name and barcode that the words filter compares with.
CREATE TABLE products (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  type SMALLINT NOT NULL,
  name TEXT NOT NULL,
  bar_code TEXT NOT NULL DEFAULT '',
  category_id BIGINT REFERENCES product_categories(id),
  subtitle TEXT NOT NULL DEFAULT '',
  images TEXT NOT NULL DEFAULT '[]',
  unit TEXT NOT NULL DEFAULT '',
  price_cents BIGINT NOT NULL DEFAULT 0,
  member_price_cents BIGINT NOT NULL DEFAULT 0,
  cost_price_cents BIGINT NOT NULL DEFAULT 0,
  original_price_cents BIGINT NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  stock BIGINT NOT NULL DEFAULT 0,
  stock_warn BIGINT NOT NULL DEFAULT 0,
  online SMALLINT NOT NULL DEFAULT 0,
  integral_switch SMALLINT NOT NULL DEFAULT 0,
  integral BIGINT NOT NULL DEFAULT 0,
  sales_count BIGINT NOT NULL DEFAULT 0,
  search_key TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  deleted_at BIGINT
);
CREATE INDEX products_live ON products (store_id, id) WHERE deleted_at IS NULL;
CREATE INDEX products_live_category ON products (store_id, category_id, id) WHERE deleted_at IS NULL;

-- Words search: every two- and three-character piece of a live item's name and barcode
-- (gram, see product_search.hpp), so a search reads one short posting list per piece
-- instead of every item of the store.
CREATE TABLE product_search_grams (
  store_id BIGINT NOT NULL,
  gram BIGINT NOT NULL,
  product_id BIGINT NOT NULL,
  PRIMARY KEY (store_id, gram, product_id)
){{without_rowid}};

-- One stock document (inbound or outbound) per event: a purchase, a count, a sale, an
-- adjustment made in the product form. source_type/source_id name what caused it.
CREATE TABLE stock_documents (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  order_no TEXT NOT NULL,
  direction TEXT NOT NULL,
  sub_type TEXT NOT NULL,
  occurred_at BIGINT NOT NULL,
  operator_id BIGINT,
  operator_name TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  source_type TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX stock_documents_store ON stock_documents (store_id, direction, id);
CREATE UNIQUE INDEX stock_documents_order_no ON stock_documents (store_id, order_no);

-- The ledger: one row per product per document. quantity is unsigned (direction gives the
-- sign); price_cents is the unit price or cost; stock_after the product's stock after it.
CREATE TABLE stock_movements (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  document_id BIGINT NOT NULL REFERENCES stock_documents(id),
  product_id BIGINT NOT NULL REFERENCES products(id),
  direction TEXT NOT NULL,
  sub_type TEXT NOT NULL,
  quantity BIGINT NOT NULL,
  price_cents BIGINT NOT NULL DEFAULT 0,
  stock_after BIGINT NOT NULL,
  operator_id BIGINT,
  operator_name TEXT NOT NULL DEFAULT '',
  occurred_at BIGINT NOT NULL,
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX stock_movements_store ON stock_movements (store_id, id);
CREATE INDEX stock_movements_product ON stock_movements (store_id, product_id, id);
CREATE INDEX stock_movements_document ON stock_movements (document_id);
