// Calls the store API directly, as a signed-in account, to set up what a browser test needs.
import assert from 'node:assert/strict';
import { DEMO_PASSWORD } from './server.mjs';

/** Logs `mobile` in and answers its token and a `call(path, body)` that posts as it. */
export async function apiAs(base, mobile, password = DEMO_PASSWORD) {
  const login = await (
    await fetch(`${base}/api/store/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ mobile, password }),
    })
  ).json();
  assert.equal(login.code, 0, login.msg);
  const token = login.data.token;
  const call = async (path, body = {}) =>
    (
      await fetch(`${base}${path}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      })
    ).json();
  return { token, call };
}

/** The data of an envelope that must have succeeded. */
export async function ok(answer) {
  const reply = await answer;
  assert.equal(reply.code, 0, reply.msg);
  return reply.data;
}
