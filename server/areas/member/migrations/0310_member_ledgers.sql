-- The member ledgers share one shape: source_type/source_id name what caused a movement
-- (an order, a refund, the import), so a source can be reversed (server/ledger/).
ALTER TABLE member_balance_movements RENAME COLUMN source TO source_type;
ALTER TABLE member_points_movements RENAME COLUMN source TO source_type;
CREATE INDEX member_balance_movements_source ON member_balance_movements (brand_id, source_type, source_id) WHERE source_id IS NOT NULL;
CREATE INDEX member_points_movements_source ON member_points_movements (brand_id, source_type, source_id) WHERE source_id IS NOT NULL;

-- Items of held cards carry their brand, so a write addressed by an item id is scoped
-- without a join.
ALTER TABLE member_card_items ADD COLUMN brand_id BIGINT REFERENCES brands(id);
UPDATE member_card_items SET brand_id = (SELECT c.brand_id FROM member_cards c WHERE c.id = member_card_items.member_card_id);

-- The card ledger: every change of the uses left on a held card, signed, with the count
-- after it. member_card_item_id is the counted item moved, or NULL for the shared total of
-- an all-purpose card (type 2). kind: issue, use, refund, manual.
CREATE TABLE member_card_movements (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  member_card_id BIGINT NOT NULL REFERENCES member_cards(id),
  member_card_item_id BIGINT REFERENCES member_card_items(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  kind TEXT NOT NULL,
  amount BIGINT NOT NULL,
  number_after BIGINT NOT NULL,
  source_type TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  operator_id BIGINT REFERENCES accounts(id),
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX member_card_movements_card ON member_card_movements (member_card_id, id);
CREATE INDEX member_card_movements_source ON member_card_movements (brand_id, source_type, source_id) WHERE source_id IS NOT NULL;

-- Opening movements for the counts held before the card ledger existed.
INSERT INTO member_card_movements (brand_id, member_id, member_card_id, member_card_item_id, store_id, kind, amount, number_after, source_type, remark, created_at)
  SELECT c.brand_id, c.member_id, c.id, i.id, c.store_id, 'issue', i.current_number, i.current_number, c.source, '期初次数', c.created_at
  FROM member_card_items i JOIN member_cards c ON c.id = i.member_card_id WHERE i.number_type = 1 AND i.current_number <> 0;
INSERT INTO member_card_movements (brand_id, member_id, member_card_id, store_id, kind, amount, number_after, source_type, remark, created_at)
  SELECT c.brand_id, c.member_id, c.id, c.store_id, 'issue', c.current_number, c.current_number, c.source, '期初次数', c.created_at
  FROM member_cards c WHERE c.type = 2 AND c.current_number <> 0;

-- The member totals ledger: what each source added to a member's totals (top-ups, spending,
-- visits), so a refund takes exactly that back.
CREATE TABLE member_total_movements (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  member_id BIGINT NOT NULL REFERENCES members(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  recharge_cents BIGINT NOT NULL DEFAULT 0,
  consume_cents BIGINT NOT NULL DEFAULT 0,
  consume_times BIGINT NOT NULL DEFAULT 0,
  occurred_at BIGINT NOT NULL,
  source_type TEXT NOT NULL DEFAULT '',
  source_id BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX member_total_movements_member ON member_total_movements (member_id, id);
CREATE INDEX member_total_movements_source ON member_total_movements (brand_id, source_type, source_id) WHERE source_id IS NOT NULL;
