import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosAdapter, InternalAxiosRequestConfig } from 'axios';
import { AxiosError } from 'axios';

vi.mock('@/api/feedback', () => ({
  showError: vi.fn(),
  showErrorDialog: vi.fn(),
  MESSAGE_DURATION: 5000,
}));

const feedback = await import('@/api/feedback');
const { http, get, post } = await import('@/api/client');
const { setReloginHandler } = await import('@/api/interceptors');

let lastRequest: InternalAxiosRequestConfig | undefined;

function answer(status: number, data: unknown): AxiosAdapter {
  return async (config) => {
    lastRequest = config;
    const response = { data, status, statusText: String(status), headers: {}, config };
    if (status < 200 || status >= 300) {
      throw new AxiosError('fail', 'ERR_BAD_RESPONSE', config, {}, response);
    }
    return response;
  };
}

beforeEach(() => {
  localStorage.clear();
  vi.mocked(feedback.showError).mockClear();
  vi.mocked(feedback.showErrorDialog).mockClear();
  lastRequest = undefined;
});

describe('request interceptor', () => {
  it('sends the stored token as a bearer token', async () => {
    localStorage.setItem('token', 'abc');
    http.defaults.adapter = answer(200, { code: 0, msg: '', data: 1 });
    await post('/api/store/auth/info');
    expect(lastRequest?.headers.Authorization).toBe('Bearer abc');
  });

  it('sends no Authorization header without a token', async () => {
    http.defaults.adapter = answer(200, { code: 0, msg: '', data: 1 });
    await get('/api/common/industry');
    expect(lastRequest?.headers.Authorization).toBeUndefined();
  });
});

describe('response interceptor', () => {
  it('resolves with the whole envelope on code 0', async () => {
    http.defaults.adapter = answer(200, { code: 0, msg: 'ok', data: { token: 't' } });
    await expect(post('/x')).resolves.toEqual({ code: 0, msg: 'ok', data: { token: 't' } });
    expect(feedback.showError).not.toHaveBeenCalled();
  });

  it('resolves normally when code 0 carries no data', async () => {
    http.defaults.adapter = answer(200, { code: 0, msg: '' });
    const res = await post('/x');
    expect(res.data).toBeUndefined();
  });

  it.each([
    { body: { code: 1001, msg: '手机号已注册' }, text: '手机号已注册' },
    { body: { code: 1001, msg: '' }, text: 'Error' },
    { body: { code: 7 }, text: 'Error' },
    { body: '<html>not json</html>', text: 'Error' },
  ])('shows and rejects a business error: $text', async ({ body, text }) => {
    http.defaults.adapter = answer(200, body);
    await expect(post('/x')).rejects.toThrow(new Error(text));
    expect(feedback.showError).toHaveBeenCalledTimes(1);
    expect(feedback.showError).toHaveBeenCalledWith(text);
    expect(feedback.showErrorDialog).not.toHaveBeenCalled();
  });

  it('opens the session-expired dialog on code 401 and relogs in only when confirmed', async () => {
    const relogin = vi.fn();
    setReloginHandler(relogin);
    http.defaults.adapter = answer(200, { code: 401, msg: '登录已过期' });
    await expect(post('/x')).rejects.toThrow('登录已过期');
    expect(feedback.showError).toHaveBeenCalledWith('登录已过期');
    const dialog = vi.mocked(feedback.showErrorDialog).mock.calls[0][0];
    expect(dialog).toMatchObject({
      title: '登录状态失效',
      content: '您已被登出，可以取消继续留在该页面，或者重新登录',
      okText: '重新登录',
    });
    expect(relogin).not.toHaveBeenCalled();
    dialog.onOk();
    expect(relogin).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'an HTTP error status', adapter: answer(500, { code: 0 }) },
    { name: 'HTTP 401 without envelope handling', adapter: answer(401, { code: 401, msg: 'x' }) },
    {
      name: 'no response at all',
      adapter: (async (config) => {
        throw new AxiosError('Network Error', 'ERR_NETWORK', config);
      }) as AxiosAdapter,
    },
  ])('reports a transport failure as "Request Error": $name', async ({ adapter }) => {
    http.defaults.adapter = adapter;
    await expect(post('/x')).rejects.toBeInstanceOf(AxiosError);
    expect(feedback.showError).toHaveBeenCalledWith('Request Error');
    expect(feedback.showErrorDialog).not.toHaveBeenCalled();
  });
});
