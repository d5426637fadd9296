-- A held card keeps a copy of what was sold, so that later changes or the deletion of the
-- card product change nothing for the holder: the price paid, a stored-value card's amount,
-- bonus and grade, the days of validity and the last valid day in the selling store's time
-- zone (expires_on, "YYYY-MM-DD"; valid_until is its last second), and per item its name
-- and, on an all-purpose card, the uses one consumption of it takes (per_use).
ALTER TABLE member_cards ADD COLUMN price_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE member_cards ADD COLUMN charge_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE member_cards ADD COLUMN gift_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE member_cards ADD COLUMN grade_id BIGINT;
ALTER TABLE member_cards ADD COLUMN valid_days BIGINT NOT NULL DEFAULT 0;
ALTER TABLE member_cards ADD COLUMN expires_on TEXT;
ALTER TABLE member_card_items ADD COLUMN name TEXT NOT NULL DEFAULT '';
ALTER TABLE member_card_items ADD COLUMN per_use BIGINT NOT NULL DEFAULT 1;
UPDATE member_card_items SET name = COALESCE((SELECT p.name FROM products p WHERE p.id = member_card_items.product_id), '');
