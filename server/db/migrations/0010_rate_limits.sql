-- Counts of rate-limited events (captchas, account checks, mobile look-ups) per kind and
-- subject in fixed windows; rows of windows older than two days are purged by the server.
CREATE TABLE rate_counts (
  kind TEXT NOT NULL,
  subject TEXT NOT NULL,
  window_start BIGINT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (kind, subject, window_start)
){{without_rowid}};
CREATE INDEX rate_counts_window ON rate_counts (window_start);
