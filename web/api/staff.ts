import { get, postData, postDone, postList, postPage, postSave } from './client';
import type { PageQuery } from './types';

/** Staff (the store's accounts), their jobs and the permission tree of the staff form. */

/** 1 active ("启用"), 0 disabled. */
export type StaffStatus = 0 | 1;

export interface Job {
  id: number;
  name: string;
}

export interface Staff {
  id: number;
  name: string;
  avatar?: string;
  mobile?: string;
  status: StaffStatus;
  job_id?: number | null;
  job?: Job | null;
  permissions?: string[];
  is_admin?: 0 | 1;
  is_brand_admin?: 0 | 1;
}

/** The keys the staff form owns. A blank password keeps the stored one. */
export interface StaffForm {
  id?: number;
  name: string;
  avatar?: string;
  mobile?: string;
  job_id?: number;
  password?: string;
  permissions: string[];
  status: StaffStatus;
}

/** A node of the permission tree: a module (value its name) or a key (value the key). */
export interface PermissionNode {
  value: string;
  title: string;
  children?: PermissionNode[];
}

export interface StaffListQuery extends Partial<PageQuery> {
  name?: string;
  /** Trade screens add their own filter keys; the server ignores them. */
  [extra: string]: unknown;
}

/** The filters of the staff list as its toolbar holds them. */
export interface StaffListFilters {
  words: string;
}

/** The query keys of the filters: the name only when there is one. */
export function staffListQuery(filters: StaffListFilters): { name?: string } {
  const name = filters.words.trim();
  return name ? { name } : {};
}

export const getStaffList = (query: StaffListQuery) =>
  postPage<Staff>('/api/store/staff/list', query);

export const getStaffDetail = (id: number) =>
  postData<Staff | null>('/api/store/staff/detail', { id }).then((data) => data ?? ({} as Staff));

export const saveStaff = (form: StaffForm) => postSave('/api/store/staff/form', form);

export const destroyStaff = (id: number) => postDone('/api/store/staff/destroy', { id });

/** The binding code's image (a data URL); "" when the answer had none. */
export const getStaffQrcode = (id: number) =>
  get<{ url?: string } | null>('/api/store/staff/qrcode', { id }).then(
    (answer) => answer.data?.url ?? '',
  );

export const getPermissionTree = () => postList<PermissionNode>('/api/store/staff/permission');

export const getJobList = () => postList<Job>('/api/store/job/list');

export const saveJob = (form: { id?: number; name: string }) =>
  postSave('/api/store/job/form', form);

export const destroyJob = (id: number) => postDone('/api/store/job/destroy', { id });
