import type { AxiosError, AxiosResponse, InternalAxiosRequestConfig } from 'axios';
import { AxiosHeaders } from 'axios';
import { showError, showErrorDialog } from './feedback';
import { getToken } from './token';
import type { Envelope } from './types';

export const SESSION_EXPIRED_CODE = 401;

/** What confirming the "登录状态失效" dialog does; installed by the bootstrap. */
let relogin: () => void = () => window.location.reload();

export function setReloginHandler(handler: () => void): void {
  relogin = handler;
}

export function attachToken(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  const token = getToken();
  if (token) {
    if (!config.headers) config.headers = new AxiosHeaders();
    config.headers.Authorization = `Bearer ${token}`;
  }
  return config;
}

export function rejectRequest(error: unknown): Promise<never> {
  return Promise.reject(error);
}

/** Business errors become rejections, with the message shown once, here. */
export function unwrapEnvelope(response: AxiosResponse): AxiosResponse | Promise<never> {
  const body = response.data as Partial<Envelope> | undefined;
  if (body?.code === 0) return response;
  const text = body?.msg || 'Error';
  showError(text);
  if (body?.code === SESSION_EXPIRED_CODE) {
    showErrorDialog({
      title: '登录状态失效',
      content: '您已被登出，可以取消继续留在该页面，或者重新登录',
      okText: '重新登录',
      onOk: () => relogin(),
    });
  }
  return Promise.reject(new Error(text));
}

export function rejectTransport(error: AxiosError): Promise<never> {
  showError('Request Error');
  return Promise.reject(error);
}
