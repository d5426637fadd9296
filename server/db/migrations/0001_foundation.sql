-- Brands, stores, accounts and sessions; captchas, text-message codes and login
-- failures; store settings; uploads; the store-type tree.
-- Times are Unix seconds (UTC); money is integer cents; flags are SMALLINT 0/1.

CREATE TABLE industries (
  id BIGINT PRIMARY KEY,
  parent_id BIGINT REFERENCES industries(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE brands (
  id {{id}},
  name TEXT NOT NULL,
  created_at BIGINT NOT NULL
);

CREATE TABLE stores (
  id {{id}},
  brand_id BIGINT NOT NULL REFERENCES brands(id),
  name TEXT NOT NULL,
  is_main SMALLINT NOT NULL DEFAULT 0,
  avatar TEXT NOT NULL DEFAULT '',
  industry_id BIGINT REFERENCES industries(id),
  province TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  area TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  contact_name TEXT NOT NULL DEFAULT '',
  contact_mobile TEXT NOT NULL DEFAULT '',
  contact_wechat TEXT NOT NULL DEFAULT '',
  official_account_qrcode TEXT NOT NULL DEFAULT '',
  images TEXT NOT NULL DEFAULT '[]',
  introduction TEXT NOT NULL DEFAULT '',
  balance_cents BIGINT NOT NULL DEFAULT 0,
  timezone TEXT NOT NULL DEFAULT 'Asia/Shanghai',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX stores_brand ON stores (brand_id);

CREATE TABLE jobs (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX jobs_store ON jobs (store_id);

-- Accounts are the store's staff; those with a mobile and a password can log in.
CREATE TABLE accounts (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  mobile TEXT,
  name TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  password_hash TEXT,
  status SMALLINT NOT NULL DEFAULT 1,
  is_admin SMALLINT NOT NULL DEFAULT 0,
  is_brand_admin SMALLINT NOT NULL DEFAULT 0,
  job_id BIGINT REFERENCES jobs(id),
  permissions TEXT NOT NULL DEFAULT '[]',
  mobile_verified_at BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX accounts_mobile ON accounts (mobile);
CREATE INDEX accounts_store ON accounts (store_id);

-- Tokens are kept only as SHA-256 hashes. store_id is the session's current store.
CREATE TABLE sessions (
  id {{id}},
  token_hash TEXT NOT NULL UNIQUE,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  store_id BIGINT NOT NULL REFERENCES stores(id),
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  revoked_at BIGINT
);
CREATE INDEX sessions_account ON sessions (account_id);

CREATE TABLE captchas (
  key_hash TEXT PRIMARY KEY,
  answer_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);

CREATE TABLE verify_codes (
  id {{id}},
  mobile TEXT NOT NULL,
  client_address TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  used_at BIGINT
);
CREATE INDEX verify_codes_mobile ON verify_codes (mobile, created_at);
CREATE INDEX verify_codes_address ON verify_codes (client_address, created_at);

CREATE TABLE login_failures (
  mobile TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failed_at BIGINT NOT NULL,
  locked_until BIGINT NOT NULL DEFAULT 0
);

CREATE TABLE store_settings (
  store_id BIGINT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (store_id, name)
);

CREATE TABLE uploads (
  id {{id}},
  store_id BIGINT NOT NULL REFERENCES stores(id),
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  path TEXT NOT NULL UNIQUE,
  content_type TEXT NOT NULL,
  size_bytes BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);

INSERT INTO industries (id, parent_id, name, sort) VALUES
  (1, NULL, '美业', 1), (2, NULL, '养生保健', 2), (3, NULL, '餐饮', 3), (4, NULL, '零售', 4),
  (5, NULL, '生活服务', 5), (6, NULL, '教育培训', 6), (9, NULL, '其他', 9);
INSERT INTO industries (id, parent_id, name, sort) VALUES
  (11, 1, '美发', 1), (12, 1, '美容', 2), (13, 1, '美甲美睫', 3), (14, 1, '皮肤管理', 4),
  (21, 2, '足疗按摩', 1), (22, 2, '养生馆', 2), (23, 2, '洗浴汗蒸', 3),
  (31, 3, '餐厅', 1), (32, 3, '茶饮咖啡', 2), (33, 3, '烘焙甜品', 3),
  (41, 4, '便利店', 1), (42, 4, '服装鞋包', 2), (43, 4, '母婴', 3), (44, 4, '水果生鲜', 4),
  (51, 5, '洗衣洗鞋', 1), (52, 5, '汽车服务', 2), (53, 5, '宠物', 3), (54, 5, '摄影', 4),
  (61, 6, '艺术培训', 1), (62, 6, '学科辅导', 2), (63, 6, '运动健身', 3);
