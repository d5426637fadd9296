-- Built only into the second korva-server of the package upgrade check
-- (-DKORVA_SERVER_EXTRA_MIGRATIONS=server/packaging/upgrade-check, see
-- server/packaging/fresh_install_check.sh): a migration the installed version does not have,
-- copying what the shop wrote before the upgrade into a new table.
CREATE TABLE upgrade_check_products (
  product_id BIGINT PRIMARY KEY REFERENCES products(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  price_cents BIGINT NOT NULL
);
INSERT INTO upgrade_check_products (product_id, store_id, name, price_cents)
SELECT id, store_id, name, price_cents FROM products WHERE deleted_at IS NULL;
