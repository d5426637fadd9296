-- Staff are the accounts of a store (foundation table `accounts`), jobs are `jobs`.
-- A deleted staff member keeps the row, which orders and commission records name: it is
-- disabled, cannot log in, and its mobile moves to deleted_mobile so that the number can
-- belong to a new account. bind_token is the random part of the staff binding code, made
-- when the code is first shown.
ALTER TABLE accounts ADD COLUMN deleted_at BIGINT;
ALTER TABLE accounts ADD COLUMN deleted_mobile TEXT;
ALTER TABLE accounts ADD COLUMN bind_token TEXT;
CREATE INDEX accounts_job ON accounts (job_id);

CREATE UNIQUE INDEX jobs_store_name ON jobs (store_id, name);
