import type { FieldRule } from '@arco-design/web-vue';
import type { PermissionNode, Staff, StaffForm, StaffStatus } from '@/api/staff';

/** The staff form's record and its load and save rules. */

export interface StaffEditor {
  id?: number;
  name: string;
  avatar: string;
  mobile: string;
  job_id?: number;
  password: string;
  permissions: string[];
  status: StaffStatus;
}

/** What a new staff member starts with. */
export const DEFAULT_PERMISSIONS: readonly string[] = ['stats:my-performance'];

export const NAME_MAX = 30;
export const MOBILE_MAX = 11;
export const PASSWORD_MAX = 16;

export function emptyStaffForm(): StaffEditor {
  return {
    id: undefined,
    name: '',
    avatar: '',
    mobile: '',
    job_id: undefined,
    password: '',
    permissions: [...DEFAULT_PERMISSIONS],
    status: 1,
  };
}

/** The detail as the form shows it; the password is never sent back, so it starts empty. */
export function staffFormFromDetail(detail: Partial<Staff>): StaffEditor {
  return {
    id: detail.id,
    name: detail.name ?? '',
    avatar: detail.avatar ?? '',
    mobile: detail.mobile ?? '',
    job_id: detail.job_id || undefined,
    password: '',
    permissions: Array.isArray(detail.permissions) ? [...detail.permissions] : [],
    status: detail.status === 0 ? 0 : 1,
  };
}

/** Only keys are sent: the module nodes of the tree (values without ":") never are. */
export function permissionKeys(values: readonly string[]): string[] {
  return [...new Set(values.filter((value) => value.includes(':')))];
}

export function staffFormRequest(form: StaffEditor): StaffForm {
  const request: StaffForm = {
    name: form.name.trim(),
    avatar: form.avatar,
    mobile: form.mobile.trim(),
    permissions: permissionKeys(form.permissions),
    status: form.status,
  };
  if (form.id) request.id = form.id;
  if (form.job_id) request.job_id = form.job_id;
  if (form.password) request.password = form.password;
  return request;
}

/** Whether a tree node (a module with its keys, or a key) matches the search text. */
export function permissionMatches(search: string, node: PermissionNode): boolean {
  const text = search.trim().toLowerCase();
  if (!text) return true;
  return node.title.toLowerCase().includes(text) || node.value.toLowerCase().includes(text);
}

export const staffFormRules: Record<string, FieldRule[]> = {
  name: [
    { required: true, message: '请输入员工姓名' },
    { maxLength: NAME_MAX, message: `姓名最多 ${NAME_MAX} 个字` },
  ],
  mobile: [{ maxLength: MOBILE_MAX, message: `手机号最多 ${MOBILE_MAX} 位` }],
  password: [{ maxLength: PASSWORD_MAX, message: `登陆密码最多 ${PASSWORD_MAX} 位` }],
};
