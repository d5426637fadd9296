import axios, { type AxiosProgressEvent, type AxiosRequestConfig } from 'axios';
import { attachToken, rejectRequest, rejectTransport, unwrapEnvelope } from './interceptors';
import type { Envelope, Paged, Saved } from './types';

/** The API server the interface was built for (VITE_API_BASE; "" is this page's own server). */
export const BUILT_IN_API_BASE: string = __KORVA_API_BASE__;

let apiBaseInUse = BUILT_IN_API_BASE;

/**
 * The one HTTP client of the interface. The base URL is the build setting unless the desktop
 * client's server address replaced it at start (`setApiBase`); requests carry no timeout of
 * their own.
 */
export const http = axios.create({ baseURL: apiBaseInUse });

/** The API server requests go to now. */
export function apiBase(): string {
  return apiBaseInUse;
}

/** Sends every later request to `base` (the desktop client's server address setting). */
export function setApiBase(base: string): void {
  apiBaseInUse = base;
  http.defaults.baseURL = base;
}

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

/** `data` of the answer, for an API function that hands its caller the record itself. */
export async function postData<T>(
  url: string,
  body?: unknown,
  config?: AxiosRequestConfig,
): Promise<T> {
  return (await post<T>(url, body, config)).data;
}

/** `data` of the answer to a GET, for an API function that hands its caller the record itself. */
export async function getData<T>(url: string, params?: Record<string, unknown>): Promise<T> {
  return (await get<T>(url, params)).data;
}

const listOf = <T>(data: unknown): T[] => (Array.isArray(data) ? (data as T[]) : []);

/** A whole list: always an array, whatever the answer held. */
export async function postList<T>(url: string, body?: unknown): Promise<T[]> {
  return listOf<T>(await postData<unknown>(url, body));
}

/** A whole list read with a GET: always an array, whatever the answer held. */
export async function getList<T>(url: string, params?: Record<string, unknown>): Promise<T[]> {
  return listOf<T>(await getData<unknown>(url, params));
}

/** One page of a list: `list` always an array, `total` always a number. */
export async function postPage<T>(url: string, query: unknown): Promise<Paged<T>> {
  const data = await postData<Partial<Paged<T>> | null>(url, query);
  return {
    list: Array.isArray(data?.list) ? data.list : [],
    total: Math.max(0, Math.trunc(Number(data?.total) || 0)),
  };
}

/** A save (`…/form`): the id of the record written. */
export async function postSave(url: string, form: unknown): Promise<Saved> {
  const data = await postData<Partial<Saved> | null>(url, form);
  return { id: Number(data?.id) || 0 };
}

/** A request whose answer carries nothing the caller reads (delete, restore, …). */
export async function postDone(url: string, body?: unknown): Promise<void> {
  await post<unknown>(url, body);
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
