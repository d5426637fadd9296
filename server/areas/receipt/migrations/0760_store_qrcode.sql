-- The text of the store's own QR code (its code in the member-facing mall), printed on
-- receipts as a QR code; empty until the store has one.
ALTER TABLE stores ADD COLUMN qrcode TEXT NOT NULL DEFAULT '';
