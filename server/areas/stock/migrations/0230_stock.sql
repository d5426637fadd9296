-- Stock documents and the movement journal (the tables are the product catalogue's
-- stock_documents and stock_movements). Every item counts its movements of each direction,
-- kept by the stock ledger's writer in the statement that moves the stock, so a page of the
-- journal over many items counts its rows from the items instead of the movements.
ALTER TABLE products ADD COLUMN stock_moves_in BIGINT NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN stock_moves_out BIGINT NOT NULL DEFAULT 0;
UPDATE products SET
  stock_moves_in = (SELECT COUNT(*) FROM stock_movements m
                    WHERE m.product_id = products.id AND m.direction = 'in'),
  stock_moves_out = (SELECT COUNT(*) FROM stock_movements m
                     WHERE m.product_id = products.id AND m.direction = 'out');

-- The journal by direction: of one item, and of the whole store.
CREATE INDEX stock_movements_product_direction ON stock_movements (store_id, product_id, direction, id);
CREATE INDEX stock_movements_direction ON stock_movements (store_id, direction, id);
