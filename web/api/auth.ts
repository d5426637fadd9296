import { get, post } from './client';
import type { Flag } from './types';

/** Session and account endpoints: login, registration, password, the signed-in user. */

export interface StoreRef {
  id: number;
  name: string;
  [key: string]: unknown;
}

export interface UserRecord {
  id?: number;
  name?: string;
  avatar?: string;
  job?: string;
  mobile?: string;
  created_at?: string;
  mobile_verified_at?: string;
  is_admin?: Flag;
  is_brand_admin?: Flag;
  role?: string;
  store?: StoreRef;
}

export interface LoginForm {
  mobile: string;
  password: string;
}

export interface RegisterForm {
  store_name: string;
  industry_id: number | string | undefined;
  account: string;
  password: string;
  mobile: string;
  captcha_key: string;
  captcha: string;
  verify_code: string;
}

export interface ChangePasswordForm {
  mobile: string;
  password: string;
  new_password: string;
}

export interface Captcha {
  img: string;
  key: string;
}

export interface VerifyCodeQuery {
  mobile: string;
  captcha_key: string;
  captcha: string;
}

export const login = (form: LoginForm) => post<{ token: string }>('/api/store/auth/login', form);

export const logout = () => post<unknown>('/api/store/auth/logout');

export const register = (form: RegisterForm) =>
  post<{ token?: string }>('/api/store/auth/register', form);

export const resetPassword = (form: RegisterForm) =>
  post<unknown>('/api/store/auth/reset-password', form);

export const changePassword = (form: ChangePasswordForm) =>
  post<unknown>('/api/store/account/password', form);

export const getUserInfo = () => post<UserRecord>('/api/store/auth/info');

export const getPermissionKeys = () => get<string[]>('/api/store/menu/permission/keys');

export const getCaptcha = () => get<Captcha>('/api/captcha/get');

export const sendVerifyCode = (query: VerifyCodeQuery) =>
  get<unknown>('/api/verify/code', { ...query });

export const getBrandStores = <T extends StoreRef = StoreRef>() =>
  post<T[]>('/api/store/account/brand-stores');

export const switchStore = (storeId: number) =>
  post<UserRecord>('/api/store/account/switch-store', { store_id: storeId });
