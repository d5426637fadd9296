/**
 * The desktop client's server address: the checks the "服务器地址" dialog makes before it
 * saves (the same rules as the shell's), and the test request to the server.
 */

export type AddressCheck = { ok: true; address: string } | { ok: false; message: string };

const SCHEME_TEXT = '服务器地址需以 http:// 或 https:// 开头';
const PORT_TEXT = '服务器地址的端口无效（1–65535）';
const HOST_TEXT = '服务器地址的主机名无效';

const LABEL = /^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$/;
const IPV6 = /^\[[0-9a-f:.]*:[0-9a-f:.]*\]$/;

function validHost(host: string): boolean {
  if (IPV6.test(host)) return true;
  if (host.length === 0 || host.length > 253) return false;
  return host.split('.').every((label) => LABEL.test(label));
}

/** Scheme, host and port only; answers the address in the form the shell stores. */
export function checkServerAddress(text: string): AddressCheck {
  const trimmed = text.trim();
  if (!trimmed) return { ok: false, message: '请输入服务器地址' };
  const schemeEnd = trimmed.indexOf('://');
  if (schemeEnd < 0) return { ok: false, message: SCHEME_TEXT };
  const scheme = trimmed.slice(0, schemeEnd).toLowerCase();
  if (scheme !== 'http' && scheme !== 'https') return { ok: false, message: SCHEME_TEXT };
  let rest = trimmed.slice(schemeEnd + 3);
  if (rest.endsWith('/')) rest = rest.slice(0, -1);
  if (/[/?#\\]/.test(rest))
    return { ok: false, message: '服务器地址只写协议、主机和端口，不带路径' };
  if (rest.includes('@')) return { ok: false, message: '服务器地址不能含用户名' };
  let host = rest;
  let port: string | undefined;
  if (host.startsWith('[')) {
    const close = host.indexOf(']');
    if (close < 0) return { ok: false, message: HOST_TEXT };
    if (close + 1 < host.length) {
      if (host[close + 1] !== ':') return { ok: false, message: HOST_TEXT };
      port = host.slice(close + 2);
    }
    host = host.slice(0, close + 1);
  } else {
    const colon = host.lastIndexOf(':');
    if (colon >= 0) {
      port = host.slice(colon + 1);
      host = host.slice(0, colon);
    }
  }
  host = host.toLowerCase();
  if (!validHost(host)) return { ok: false, message: HOST_TEXT };
  let address = `${scheme}://${host}`;
  if (port !== undefined) {
    if (!/^\d{1,5}$/.test(port)) return { ok: false, message: PORT_TEXT };
    const value = Number(port);
    if (value < 1 || value > 65535) return { ok: false, message: PORT_TEXT };
    const standard = (scheme === 'http' && value === 80) || (scheme === 'https' && value === 443);
    if (!standard) address += `:${value}`;
  }
  return { ok: true, address };
}

export const PROBE_PATH = '/api/common/config';
export const PROBE_TIMEOUT_MS = 8000;

/**
 * Codes of the envelope that a store server answers this path with: 0 with a session, 401
 * ("请先登录") without one, as on the login screen, where the dialog asks.
 */
const PROBE_CODES: readonly unknown[] = [0, 401];

/**
 * Asks the server at `address` for its configuration, as the interface will: resolves when it
 * answers the store server's envelope (code 0, or 401 to a caller not signed in yet), rejects
 * with the reason shown under the field.
 */
export async function probeServer(
  address: string,
  fetcher: typeof fetch = fetch,
  timeoutMs: number = PROBE_TIMEOUT_MS,
): Promise<void> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  let response: Response;
  try {
    response = await fetcher(address + PROBE_PATH, {
      method: 'GET',
      signal: controller.signal,
      cache: 'no-store',
    });
  } catch {
    throw new Error(
      controller.signal.aborted
        ? '连接服务器超时，请检查地址和网络'
        : '无法连接服务器，请检查地址、端口和网络（服务器需允许来源 app://localhost）',
    );
  } finally {
    clearTimeout(timer);
  }
  if (!response.ok) throw new Error(`服务器回答异常（HTTP ${response.status}）`);
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    throw new Error('该地址不是柯沃掌柜服务器');
  }
  const envelope = body as { code?: unknown; msg?: unknown } | null;
  if (
    !envelope ||
    typeof envelope !== 'object' ||
    !PROBE_CODES.includes(envelope.code) ||
    typeof envelope.msg !== 'string'
  ) {
    throw new Error('该地址不是柯沃掌柜服务器');
  }
}
