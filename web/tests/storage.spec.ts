import { beforeEach, describe, expect, it } from 'vitest';
import { effectScope, nextTick } from 'vue';
import { useLoginConfig, useStoredValue } from '@/bootstrap/storage';

function inScope<T>(fn: () => T): T {
  return effectScope().run(fn)!;
}

function otherWindowWrites(key: string, value: string | null): void {
  if (value === null) localStorage.removeItem(key);
  else localStorage.setItem(key, value);
  window.dispatchEvent(
    new StorageEvent('storage', { key, newValue: value, storageArea: localStorage }),
  );
}

beforeEach(() => localStorage.clear());

describe('storage-backed values', () => {
  it.each([
    { key: 'trade-print-receipt', defaults: false, stored: 'false' },
    { key: 'quick-amount-currency', defaults: '¥', stored: '¥' },
    { key: 'local-printer-name', defaults: '', stored: '' },
    { key: 'print-config', defaults: { width: 58, copies: 1 }, stored: '{"width":58,"copies":1}' },
  ])('writes the default $key back as $stored', ({ key, defaults, stored }) => {
    const value = inScope(() => useStoredValue(key, defaults));
    expect(value.value).toEqual(defaults);
    expect(localStorage.getItem(key)).toBe(stored);
  });

  it('writes booleans as "true"/"false" and strings raw', async () => {
    const flag = inScope(() => useStoredValue<boolean>('trade-print-receipt', false));
    const currency = inScope(() => useStoredValue<string>('quick-amount-currency', '¥'));
    flag.value = true;
    currency.value = '$';
    await nextTick();
    expect(localStorage.getItem('trade-print-receipt')).toBe('true');
    expect(localStorage.getItem('quick-amount-currency')).toBe('$');
  });

  it('merges a stored object over its defaults', () => {
    localStorage.setItem('print-config', '{"copies":2}');
    const config = inScope(() => useStoredValue('print-config', { width: 58, copies: 1 }));
    expect(config.value).toEqual({ width: 58, copies: 2 });
  });

  it('follows changes made in another window', async () => {
    const currency = inScope(() => useStoredValue<string>('quick-amount-currency', '¥'));
    const config = inScope(() => useLoginConfig());
    otherWindowWrites('quick-amount-currency', '€');
    otherWindowWrites('login-config', '{"rememberPassword":false,"mobile":"13800000000"}');
    await nextTick();
    expect(currency.value).toBe('€');
    expect(config.value).toEqual({ rememberPassword: false, mobile: '13800000000' });
  });

  it('reads a removed key as its default again', async () => {
    const currency = inScope(() => useStoredValue<string>('quick-amount-currency', '¥'));
    currency.value = '$';
    otherWindowWrites('quick-amount-currency', null);
    await nextTick();
    expect(currency.value).toBe('¥');
  });

  it('keeps the login memory free of passwords by default', () => {
    const config = inScope(() => useLoginConfig());
    expect(config.value).toEqual({ rememberPassword: true, mobile: '' });
    expect(localStorage.getItem('login-config')).not.toContain('password"');
  });
});
