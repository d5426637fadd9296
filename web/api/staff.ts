import { get, post } from './client';
import type { PageQuery, Paged } from './types';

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

export interface StaffPage extends Paged<Staff> {
  page?: number;
}

export const getStaffList = (query: StaffListQuery) =>
  post<StaffPage>('/api/store/staff/list', query);

export const getStaffDetail = (id: number) => post<Staff>('/api/store/staff/detail', { id });

export const saveStaff = (form: StaffForm) => post<{ id: number }>('/api/store/staff/form', form);

export const destroyStaff = (id: number) => post<null>('/api/store/staff/destroy', { id });

export const getStaffQrcode = (id: number) =>
  get<{ url: string }>('/api/store/staff/qrcode', { id });

export const getPermissionTree = () => post<PermissionNode[]>('/api/store/staff/permission');

export const getJobList = () => post<Job[]>('/api/store/job/list');

export const saveJob = (form: { id?: number; name: string }) =>
  post<{ id: number }>('/api/store/job/form', form);

export const destroyJob = (id: number) => post<null>('/api/store/job/destroy', { id });
