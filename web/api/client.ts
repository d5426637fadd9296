import axios, { type AxiosProgressEvent, type AxiosRequestConfig } from 'axios';
import { attachToken, rejectRequest, rejectTransport, unwrapEnvelope } from './interceptors';
import type { Envelope } from './types';

/**
 * The one HTTP client of the interface. The base URL is a build setting (VITE_API_BASE);
 * requests carry no timeout of their own.
 */
export const http = axios.create({ baseURL: __KORVA_API_BASE__ });

http.interceptors.request.use(attachToken, rejectRequest);
http.interceptors.response.use(unwrapEnvelope, rejectTransport);

/** Resolves with the whole envelope; read `data` from it. */
export async function get<T>(
  url: string,
  params?: Record<string, unknown>,
  config?: AxiosRequestConfig,
): Promise<Envelope<T>> {
  const response = await http.get<Envelope<T>>(url, { ...config, params });
  return response.data;
}

export async function post<T>(
  url: string,
  body?: unknown,
  config?: AxiosRequestConfig,
): Promise<Envelope<T>> {
  const response = await http.post<Envelope<T>>(url, body ?? {}, config);
  return response.data;
}

/** Multipart upload under the field `file`; `onProgress` gets the percentage done. */
export async function upload(
  url: string,
  file: Blob,
  fileName: string,
  onProgress?: (percent: number) => void,
): Promise<Envelope<string>> {
  const form = new FormData();
  form.append('file', file, fileName);
  const response = await http.post<Envelope<string>>(url, form, {
    onUploadProgress: (event: AxiosProgressEvent) => {
      if (onProgress && event.total) onProgress(Math.round((event.loaded / event.total) * 100));
    },
  });
  return response.data;
}
