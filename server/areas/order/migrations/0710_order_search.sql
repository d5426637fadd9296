-- The order list's searches. A day range, search words and the count of what they find read
-- this index alone (deleted_at is in it so that nothing else is read): the orders themselves
-- only for the page shown. Whole mobiles are found by equality through orders_mobile, whole
-- order numbers through orders_store_number.
DROP INDEX orders_store_created;
CREATE INDEX orders_store_search ON orders (store_id, created_at, order_number, member_mobile, member_name, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX orders_mobile ON orders (member_mobile, store_id) WHERE deleted_at IS NULL;
