-- The items' movement counts beside their store and id, so the journal's total over a whole
-- store reads this narrow index of its own items instead of every item row of every store.
-- Every movement rewrites its item's entry (one index entry, the item's own). SQLite only:
-- on PostgreSQL an index over the counts would end the in-place updates of the item row
-- that each movement makes, and every index of products would gain an entry per movement.
{{sqlite_only}}CREATE INDEX products_stock_moves ON products (store_id, id, stock_moves_in, stock_moves_out);
