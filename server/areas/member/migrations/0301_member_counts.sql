-- Live and deleted members per brand, kept with every insert, deletion and restore in the
-- same transaction, so the unfiltered member list does not count a brand's million rows.
CREATE TABLE member_counts (
  brand_id BIGINT PRIMARY KEY REFERENCES brands(id),
  live BIGINT NOT NULL DEFAULT 0,
  trashed BIGINT NOT NULL DEFAULT 0
);
INSERT INTO member_counts (brand_id, live, trashed)
  SELECT brand_id, SUM(CASE WHEN deleted_at IS NULL THEN 1 ELSE 0 END),
         SUM(CASE WHEN deleted_at IS NULL THEN 0 ELSE 1 END)
  FROM members GROUP BY brand_id;
