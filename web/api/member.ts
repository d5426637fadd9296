import type { AxiosProgressEvent, AxiosRequestConfig } from 'axios';
import { post } from './client';
import { getToken } from './token';
import type { Flag, PageQuery, Paged } from './types';

/** Members of the brand, their grades and the member import. */

/** Money in yuan, as the back end sends it: a JSON number or a numeric string. */
export type Money = number | string;

/** "1" male, "2" female, anything else not stated. */
export type Gender = '1' | '2' | string;

export interface GradeRef {
  id: number;
  name: string;
}

export interface Member {
  id: number;
  pid?: number;
  store_id?: number;
  name: string;
  avatar?: string;
  gender?: Gender;
  number?: string;
  mobile?: string;
  birthday?: string;
  grade_id?: number | null;
  grade?: GradeRef | null;
  balance?: Money;
  integral?: number;
  product_count?: number;
  products_count?: number;
  card_count?: number;
  total_recharge_amount?: Money;
  total_consume_amount?: Money;
  total_consume_times?: number;
  first_consume_at?: string | null;
  last_consume_at?: string | null;
  openid?: string;
  unionid?: string;
  remark?: string;
  created_at?: string;
  updated_at?: string;
  deleted_at?: string | null;
}

export interface MemberListQuery extends PageQuery {
  words?: string;
  /** A pair of "YYYY-MM-DD" dates; empty for any time. */
  created_at?: string[];
  /** 1 the recycle bin, 0 the live members; the cashier's picker leaves it out. */
  trashed?: 0 | 1;
}

/** The nine keys the member form sends; `id` only when editing. */
export interface MemberForm {
  id?: number;
  name: string;
  mobile: string;
  avatar: string;
  gender: string;
  number: string;
  birthday: string;
  grade_id?: number;
  remark: string;
}

export interface Grade {
  id: number;
  name: string;
  has_discount: Flag;
  discount?: Money | null;
  fast_consume_discount?: Flag;
  balance_only?: Flag;
  item_limit?: Flag;
  product_ids?: number[];
  remark?: string;
  members_count?: number;
}

/** A linked item of a grade's detail. */
export interface GradeItemLink {
  product_id: number;
  name?: string;
  type?: number;
}

export interface GradeDetail extends Grade {
  link_service_ids?: GradeItemLink[];
  link_product_ids?: GradeItemLink[];
}

export interface GradeForm {
  id?: number;
  name: string;
  has_discount: 0 | 1;
  discount: string;
  fast_consume_discount: 0 | 1;
  balance_only: 0 | 1;
  item_limit: 0 | 1;
  product_ids: number[];
  remark: string;
}

export interface ImportFailure {
  row: number;
  reason: string;
}

export interface ImportResult {
  total: number;
  created: number;
  skipped: number;
  failed: number;
  failures: ImportFailure[];
}

export const getMemberList = (query: MemberListQuery) =>
  post<Paged<Member>>('/api/store/member/list', query);

export const getMemberDetail = (id: number) => post<Member>('/api/store/member/detail', { id });

export const saveMember = (form: MemberForm) => post<unknown>('/api/store/member/form', form);

export const destroyMember = (id: number) => post<unknown>('/api/store/member/destroy', { id });

export const restoreMember = (id: number) => post<unknown>('/api/store/member/restore', { id });

export const getMemberQrcode = (id: number) => post<string>('/api/store/member/qrcode', { id });

function multipart(file: Blob, fileName: string, fields: Record<string, string> = {}): FormData {
  const form = new FormData();
  for (const [key, value] of Object.entries(fields)) form.append(key, value);
  form.append('file', file, fileName);
  return form;
}

function progressOf(onProgress?: (percent: number) => void): AxiosRequestConfig {
  return {
    onUploadProgress: (event: AxiosProgressEvent) => {
      if (onProgress && event.total) onProgress(Math.round((event.loaded / event.total) * 100));
    },
  };
}

/** A new avatar for member `id`; answers the avatar's URL. */
export const uploadMemberAvatar = (
  id: number,
  file: Blob,
  fileName: string,
  onProgress?: (percent: number) => void,
) =>
  post<string>(
    '/api/store/member/avatar',
    multipart(file, fileName, { id: String(id) }),
    progressOf(onProgress),
  );

/** The plain grade list (`id`, `name`) of the grade choices. */
export const getGradeOptions = () =>
  post<GradeRef[]>('/api/store/member/grade/list', { base: true });

/** The full grade records of the grade dialog. */
export const getGradeList = () => post<Grade[]>('/api/store/member/grade/list');

export const getGradeDetail = (id: number) =>
  post<GradeDetail>('/api/store/member/grade/detail', { id });

export const saveGrade = (form: GradeForm) => post<unknown>('/api/store/member/grade/form', form);

export const destroyGrade = (id: number) =>
  post<unknown>('/api/store/member/grade/destroy', { id });

/** Posts the filled-in workbook as `file`. */
export const importMembers = (file: File) =>
  post<ImportResult>('/api/store/member/import', multipart(file, file.name));

export const IMPORT_TEMPLATE_PATH = '/api/store/member/import/template';

/** The template's address: the API base without a trailing "/", then the path. */
export function importTemplateUrl(base: string = __KORVA_API_BASE__): string {
  return base.replace(/\/+$/, '') + IMPORT_TEMPLATE_PATH;
}

/**
 * Fetches the import template outside the API client (it is a file, not an envelope), with
 * the session token when there is one. Rejects on a transport failure or a non-success status.
 */
export async function fetchImportTemplate(
  base: string = __KORVA_API_BASE__,
  fetcher: typeof fetch = fetch,
): Promise<Blob> {
  const headers: Record<string, string> = {};
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetcher(importTemplateUrl(base), { method: 'GET', headers });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.blob();
}
