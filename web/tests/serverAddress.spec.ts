import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { apiBase, BUILT_IN_API_BASE, http, setApiBase } from '@/api/client';
import type { ServerAddressState } from '@/api/desktop';
import { applyServerAddress } from '@/bootstrap/serverAddress';
import { displayUrl } from '@/components/image-field/imageUrl';
import { checkServerAddress, PROBE_PATH, probeServer } from '@/login/serverAddress';

beforeAll(() => {
  window.matchMedia ??= (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => undefined,
      removeListener: () => undefined,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
});
const { default: ServerAddressDialog } = await import('@/login/ServerAddressDialog.vue');

afterEach(() => setApiBase(BUILT_IN_API_BASE));

describe('server address rules (the shell applies the same)', () => {
  it.each([
    ['http://192.168.1.10:8080', 'http://192.168.1.10:8080'],
    ['  HTTP://Shop.Example.COM:8080/ ', 'http://shop.example.com:8080'],
    ['https://shop.example.com:443', 'https://shop.example.com'],
    ['http://localhost:80', 'http://localhost'],
    ['http://[::1]:8080', 'http://[::1]:8080'],
    ['http://store-1.local:65535', 'http://store-1.local:65535'],
  ])('accepts %j as %j', (text, address) => {
    expect(checkServerAddress(text)).toEqual({ ok: true, address });
  });

  it.each([
    ['', '请输入服务器地址'],
    ['192.168.1.10:8080', 'http:// 或 https://'],
    ['ftp://host', 'http:// 或 https://'],
    ['http://', '主机名无效'],
    ['http://:8080', '主机名无效'],
    ['http://host:0', '端口无效'],
    ['http://host:65536', '端口无效'],
    ['http://host:80a', '端口无效'],
    ['http://host:', '端口无效'],
    ['http://host/api', '不带路径'],
    ['http://host?x=1', '不带路径'],
    ['http://host\\evil', '不带路径'],
    ['http://user:pw@host', '用户名'],
    ['http://bad_host', '主机名无效'],
    ['http://-host', '主机名无效'],
    ['http://host..com', '主机名无效'],
    ['http://[zz]:80', '主机名无效'],
  ])('refuses %j (%s)', (text, reason) => {
    const checked = checkServerAddress(text);
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(checked.message).toContain(reason);
  });
});

describe('test request before saving', () => {
  const answer = (status: number, body: unknown) =>
    vi
      .fn()
      .mockResolvedValue(
        new Response(typeof body === 'string' ? body : JSON.stringify(body), { status }),
      );

  it.each([
    ['its configuration', { code: 0, msg: 'ok', data: {} }],
    // The login screen has no session: the store server answers its sign-in envelope.
    [
      'the sign-in request to a caller without a session',
      { code: 401, msg: '请先登录', data: null },
    ],
  ])('passes when the server answers %s', async (_what, body) => {
    const fetcher = answer(200, body);
    await expect(probeServer('http://10.0.0.2:8080', fetcher)).resolves.toBeUndefined();
    expect(fetcher.mock.calls[0][0]).toBe('http://10.0.0.2:8080' + PROBE_PATH);
  });

  it.each([
    ['an error status', () => answer(502, 'bad gateway'), 'HTTP 502'],
    ['another program', () => answer(200, '<html>router</html>'), '不是柯沃掌柜服务器'],
    ['another envelope', () => answer(200, { code: 404, msg: 'x' }), '不是柯沃掌柜服务器'],
    ['a code without a message', () => answer(200, { code: 401 }), '不是柯沃掌柜服务器'],
    [
      'no connection',
      () => vi.fn().mockRejectedValue(new TypeError('Failed to fetch')),
      'app://localhost',
    ],
  ])('fails on %s', async (_what, fetcher, reason) => {
    await expect(probeServer('http://10.0.0.2:8080', fetcher())).rejects.toThrow(reason);
  });

  it('gives up after the time limit', async () => {
    const hanging = vi.fn(
      (_url: string, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) =>
          init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted'))),
        ),
    );
    await expect(
      probeServer('http://10.0.0.2:8080', hanging as unknown as typeof fetch, 10),
    ).rejects.toThrow('超时');
  });
});

describe('API base at start', () => {
  it('takes the address the shell reports, and keeps the built-in one otherwise', async () => {
    const apply = vi.fn();
    await applyServerAddress({
      read: () =>
        Promise.resolve({ address: 'http://10.0.0.9:8080', source: 'setting', stored: null }),
      apply,
    });
    expect(apply).toHaveBeenCalledWith('http://10.0.0.9:8080');
    apply.mockClear();
    await applyServerAddress({
      read: () => Promise.resolve({ address: null, source: null, stored: null }),
      apply,
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await applyServerAddress({ read: () => Promise.reject('command not found'), apply });
    expect(apply).not.toHaveBeenCalled();
  });

  it('moves requests and stored pictures to the new server', () => {
    setApiBase('http://10.0.0.9:8080');
    expect(apiBase()).toBe('http://10.0.0.9:8080');
    expect(http.defaults.baseURL).toBe('http://10.0.0.9:8080');
    expect(displayUrl('/uploads/1/202612/a.png')).toBe(
      'http://10.0.0.9:8080/uploads/1/202612/a.png',
    );
  });
});

describe('服务器地址 dialog', () => {
  let wrapper: VueWrapper | undefined;
  const stored: ServerAddressState = {
    address: 'http://10.0.0.2:8080',
    source: 'setting',
    stored: 'http://10.0.0.2:8080',
  };

  beforeEach(() => {
    vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  });
  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
    vi.restoreAllMocks();
  });

  function mountDialog(read: ServerAddressState = stored) {
    const deps = {
      probe: vi.fn().mockResolvedValue(undefined),
      read: vi.fn().mockResolvedValue(read),
      save: vi.fn((address: string) =>
        Promise.resolve<ServerAddressState>({
          address: address || null,
          source: address ? 'setting' : null,
          stored: address || null,
        }),
      ),
      apply: vi.fn(),
    };
    wrapper = mount(ServerAddressDialog, { props: deps, attachTo: document.body });
    return { deps, dialog: wrapper.vm as unknown as { open: () => Promise<void> } };
  }

  const input = () =>
    document.body.querySelector<HTMLInputElement>('[data-testid="server-address-input"] input')!;
  const text = (testid: string) =>
    document.body.querySelector(`[data-testid="${testid}"]`)?.textContent?.trim() ?? '';
  const type = async (value: string) => {
    input().value = value;
    input().dispatchEvent(new Event('input'));
    await flushPromises();
  };
  const click = async (testid: string) => {
    document.body.querySelector<HTMLElement>(`[data-testid="${testid}"]`)!.click();
    await flushPromises();
  };

  it('opens with the stored address', async () => {
    const { dialog } = mountDialog();
    await dialog.open();
    await flushPromises();
    expect(input().value).toBe('http://10.0.0.2:8080');
    expect(text('server-address-override')).toBe('');
  });

  it('refuses a malformed address without asking any server', async () => {
    const { dialog, deps } = mountDialog();
    await dialog.open();
    await type('192.168.1.20:8080');
    await click('server-address-save');
    expect(text('server-address-error')).toContain('http:// 或 https://');
    expect(deps.probe).not.toHaveBeenCalled();
    expect(deps.save).not.toHaveBeenCalled();
  });

  it('keeps the setting when the server does not answer', async () => {
    const { dialog, deps } = mountDialog();
    deps.probe.mockRejectedValue(new Error('无法连接服务器，请检查地址、端口和网络'));
    await dialog.open();
    await type('http://192.168.1.20:9000');
    await click('server-address-save');
    expect(deps.probe).toHaveBeenCalledWith('http://192.168.1.20:9000');
    expect(text('server-address-error')).toContain('无法连接服务器');
    expect(deps.save).not.toHaveBeenCalled();
    expect(deps.apply).not.toHaveBeenCalled();
  });

  it('tests, stores and uses a good address', async () => {
    const { dialog, deps } = mountDialog();
    await dialog.open();
    await type(' HTTP://Shop.Local:9000/ ');
    await click('server-address-save');
    expect(deps.probe).toHaveBeenCalledWith('http://shop.local:9000');
    expect(deps.save).toHaveBeenCalledWith('http://shop.local:9000');
    expect(deps.apply).toHaveBeenCalledWith('http://shop.local:9000');
    expect(Message.success).toHaveBeenCalledWith('服务器地址已保存');
    expect(text('server-address-error')).toBe('');
  });

  it('恢复默认 clears the setting and goes back to the built-in address', async () => {
    const { dialog, deps } = mountDialog();
    await dialog.open();
    await click('server-address-reset');
    expect(deps.save).toHaveBeenCalledWith('');
    expect(deps.apply).toHaveBeenCalledWith(BUILT_IN_API_BASE);
    expect(deps.probe).not.toHaveBeenCalled();
  });

  it('says when a start-up override is in effect', async () => {
    const { dialog } = mountDialog({
      address: 'http://10.0.0.7:7000',
      source: 'command-line',
      stored: 'http://10.0.0.2:8080',
    });
    await dialog.open();
    await flushPromises();
    expect(text('server-address-override')).toContain('--server-url');
    expect(text('server-address-override')).toContain('http://10.0.0.7:7000');
    expect(input().value).toBe('http://10.0.0.2:8080');
  });

  it('shows why the shell refused to save', async () => {
    const { dialog, deps } = mountDialog();
    deps.save.mockRejectedValue('保存设置失败：无法写入');
    await dialog.open();
    await click('server-address-save');
    expect(text('server-address-error')).toBe('保存设置失败：无法写入');
    expect(deps.apply).not.toHaveBeenCalled();
  });
});
