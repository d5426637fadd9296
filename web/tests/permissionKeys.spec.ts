// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { PERMISSION_KEYS, type PermissionKey } from '@/api/permissions';
import { hasPermission } from '@/router/permission';

const CATALOGUE = fileURLToPath(new URL('../../server/core/permissions.cpp', import.meta.url));

/** The keys of the server's catalogue: every `{"group:action", "label"}` entry, in order. */
function serverKeys(source: string): string[] {
  return Array.from(source.matchAll(/\{\s*"([^"]+:[^"]+)"\s*,\s*"[^"]*"\s*\}/g), (m) => m[1]);
}

describe('permission keys', () => {
  it('reads the entries of a catalogue, not its group names', () => {
    const sample = `{"trade", "收银", {{"trade:order", "项目消费"},
        {"trade:open-card","开卡充值"}}}, {"order", "订单", {{"order:refund", "订单退款"}}}`;
    expect(serverKeys(sample)).toEqual(['trade:order', 'trade:open-card', 'order:refund']);
  });

  it("are the server's catalogue, key for key and in its order", () => {
    const keys = serverKeys(readFileSync(CATALOGUE, 'utf8'));
    expect(keys.length).toBeGreaterThan(0);
    expect([...PERMISSION_KEYS]).toEqual(keys);
  });

  it('type every key written in the interface', () => {
    const held: string[] = ['member:phone'];
    const known: PermissionKey = 'member:phone';
    expect(hasPermission(held, known)).toBe(true);
    // @ts-expect-error a misspelt key is not a PermissionKey
    expect(hasPermission(held, 'member:phnoe')).toBe(false);
  });
});
