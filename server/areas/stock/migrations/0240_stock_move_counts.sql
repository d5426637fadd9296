-- The items' movement counts beside their store and id, so the journal's total over a store's
-- items, or over the items a search matches, reads this narrow index instead of every row.
CREATE INDEX products_stock_moves ON products (store_id, id, stock_moves_in, stock_moves_out);
