import type { AxiosProgressEvent, AxiosRequestConfig } from 'axios';
import { apiBase, postData, postDone, postList, postPage, postSave } from './client';
import type { Money } from './money';
import { getToken } from './token';
import type { Flag, PageQuery } from './types';

/** Members of the brand, their grades and the member import. */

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

/** The filters of the member list as its toolbar holds them. */
export interface MemberListFilters {
  words: string;
  trashed: boolean;
}

/** The query keys of the member list's filters: the words trimmed, any time, the mode. */
export function memberListQuery(
  filters: MemberListFilters,
): Omit<MemberListQuery, 'page' | 'pageSize'> {
  return { words: filters.words.trim(), created_at: [], trashed: filters.trashed ? 1 : 0 };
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
  postPage<Member>('/api/store/member/list', query);

export const getMemberDetail = (id: number) =>
  postData<Member | null>('/api/store/member/detail', { id }).then(
    (data) => data ?? ({} as Member),
  );

export const saveMember = (form: MemberForm) => postSave('/api/store/member/form', form);

export const destroyMember = (id: number) => postDone('/api/store/member/destroy', { id });

export const restoreMember = (id: number) => postDone('/api/store/member/restore', { id });

export const getMemberQrcode = (id: number) =>
  postData<string | null>('/api/store/member/qrcode', { id }).then((data) => data ?? '');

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
  postData<string | null>(
    '/api/store/member/avatar',
    multipart(file, fileName, { id: String(id) }),
    progressOf(onProgress),
  ).then((data) => data ?? '');

/** The plain grade list (`id`, `name`) of the grade choices. */
export const getGradeOptions = () =>
  postList<GradeRef>('/api/store/member/grade/list', { base: true });

/** The full grade records of the grade dialog. */
export const getGradeList = () => postList<Grade>('/api/store/member/grade/list');

export const getGradeDetail = (id: number) =>
  postData<GradeDetail | null>('/api/store/member/grade/detail', { id }).then(
    (data) => data ?? ({} as GradeDetail),
  );

export const saveGrade = (form: GradeForm) => postSave('/api/store/member/grade/form', form);

export const destroyGrade = (id: number) => postDone('/api/store/member/grade/destroy', { id });

const count = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

/** The counts of an import answer, missing ones as 0, and its failure entries. */
export function importResultOf(data: Partial<ImportResult> | null | undefined): ImportResult {
  return {
    total: count(data?.total),
    created: count(data?.created),
    skipped: count(data?.skipped),
    failed: count(data?.failed),
    failures: Array.isArray(data?.failures) ? data.failures : [],
  };
}

/** Posts the filled-in workbook as `file`. */
export const importMembers = (file: File) =>
  postData<Partial<ImportResult> | null>(
    '/api/store/member/import',
    multipart(file, file.name),
  ).then(importResultOf);

export const IMPORT_TEMPLATE_PATH = '/api/store/member/import/template';

/** The template's address: the API base without a trailing "/", then the path. */
export function importTemplateUrl(base: string = apiBase()): string {
  return base.replace(/\/+$/, '') + IMPORT_TEMPLATE_PATH;
}

/**
 * Fetches the import template outside the API client (it is a file, not an envelope), with
 * the session token when there is one. Rejects on a transport failure or a non-success status.
 */
export async function fetchImportTemplate(
  base: string = apiBase(),
  fetcher: typeof fetch = fetch,
): Promise<Blob> {
  const headers: Record<string, string> = {};
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetcher(importTemplateUrl(base), { method: 'GET', headers });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.blob();
}
