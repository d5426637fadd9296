import { describe, expect, it, vi } from 'vitest';
import { detectChromium, detectDesktop } from '@/bootstrap/env';
import { readBuildVersion } from '@/bootstrap/version';
import { buildIdentity, buildStamp } from '../scripts/build-identity';

type Win = Parameters<typeof detectDesktop>[0];
const fakeWindow = (parts: {
  bridge?: boolean;
  userAgent?: string;
  protocol?: string;
  hostname?: string;
}): Win =>
  ({
    __KORVA_DESKTOP__: parts.bridge ? { invoke: vi.fn() } : undefined,
    navigator: { userAgent: parts.userAgent ?? 'Mozilla/5.0' },
    location: {
      protocol: parts.protocol ?? 'https:',
      hostname: parts.hostname ?? 'shop.example.com',
    },
  }) as unknown as Win;

describe('desktop flag', () => {
  it.each([
    [{ bridge: true }, true],
    [{ protocol: 'app:', hostname: 'localhost' }, true],
    [{ userAgent: 'Mozilla/5.0 KorvaStore/1.0.6' }, true],
    [{ hostname: 'app.localhost', protocol: 'http:' }, true],
    [{}, false],
    [{ hostname: 'localhost', protocol: 'http:' }, false],
  ])('%j -> %s', (parts, expected) => {
    expect(detectDesktop(fakeWindow(parts))).toBe(expected);
  });

  it('is false without a window', () => {
    expect(detectDesktop(undefined)).toBe(false);
  });
});

describe('Chromium flag', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36', true],
    ['Mozilla/5.0 ... Edg/120.0', true],
    ['Mozilla/5.0 ... OPR/100', true],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0', false],
    ['Mozilla/5.0 (Macintosh) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15', false],
  ])('%s -> %s', (ua, expected) => {
    expect(detectChromium(ua)).toBe(expected);
  });
});

describe('readBuildVersion', () => {
  const respond = (status: number, body: string) =>
    vi.fn(async () => new Response(body, { status })) as unknown as typeof fetch;

  it('reads the version without caching', async () => {
    const fetchImpl = respond(200, '{"version":"202612081617","built_at":"2026-12-08T16:17:00Z"}');
    await expect(readBuildVersion(fetchImpl)).resolves.toBe('202612081617');
    expect(fetchImpl).toHaveBeenCalledWith('/version.json', { cache: 'no-store' });
  });

  it.each([
    ['a missing file', respond(404, 'not found')],
    ['malformed JSON', respond(200, '{"version":')],
    ['no version key', respond(200, '{"built_at":"x"}')],
    [
      'a network failure',
      vi.fn(async () => Promise.reject(new TypeError('offline'))) as unknown as typeof fetch,
    ],
  ])('yields the empty string for %s', async (_name, fetchImpl) => {
    await expect(readBuildVersion(fetchImpl)).resolves.toBe('');
  });
});

describe('build identity', () => {
  it('stamps year, month, day, hour and minute in 12 digits', () => {
    expect(buildStamp(new Date('2026-12-08T16:17:59Z'))).toBe('202612081617');
    expect(buildStamp(new Date('2027-01-02T03:04:00Z'))).toBe('202701020304');
  });

  it('gives built_at in ISO 8601 UTC with a trailing Z', () => {
    const identity = buildIdentity({ KORVA_BUILT_AT: '2026-12-08T16:17:42.123Z' });
    expect(identity).toEqual({ version: '202612081617', built_at: '2026-12-08T16:17:00Z' });
  });

  it('falls back to now on an unreadable pinned instant', () => {
    expect(buildIdentity({ KORVA_BUILT_AT: 'yesterday' }).version).toMatch(/^\d{12}$/);
  });
});
