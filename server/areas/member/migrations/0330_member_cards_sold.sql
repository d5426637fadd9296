-- Held cards by the card product they were sold from: the catalogue counts its sales.
CREATE INDEX member_cards_card ON member_cards (card_id) WHERE card_id IS NOT NULL;
