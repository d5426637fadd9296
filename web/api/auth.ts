import { get, getData, getList, postData, postDone, postList } from './client';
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

type TokenAnswer = { token?: string } | null;

/** Signs in; answers the session token. */
export const login = async (form: LoginForm) =>
  (await postData<TokenAnswer>('/api/store/auth/login', form))?.token ?? '';

export const logout = () => postDone('/api/store/auth/logout');

/** Registers a store; answers the session token ('' when the server signs nobody in). */
export const register = async (form: RegisterForm) =>
  (await postData<TokenAnswer>('/api/store/auth/register', form))?.token ?? '';

export const resetPassword = (form: RegisterForm) =>
  postDone('/api/store/auth/reset-password', form);

export const changePassword = (form: ChangePasswordForm) =>
  postDone('/api/store/account/password', form);

/** The signed-in account (an empty record when the server sent none). */
export const getUserInfo = async (): Promise<UserRecord> =>
  (await postData<UserRecord | null>('/api/store/auth/info')) ?? {};

export const getPermissionKeys = () => getList<string>('/api/store/menu/permission/keys');

export const getCaptcha = async (): Promise<Captcha> => {
  const data = await getData<Partial<Captcha> | null>('/api/captcha/get');
  return { img: data?.img ?? '', key: data?.key ?? '' };
};

export const sendVerifyCode = async (query: VerifyCodeQuery): Promise<void> => {
  await get<unknown>('/api/verify/code', { ...query });
};

export const getBrandStores = <T extends StoreRef = StoreRef>() =>
  postList<T>('/api/store/account/brand-stores');

/** Switches to another store of the brand; answers the account as it is there. */
export const switchStore = async (storeId: number): Promise<UserRecord> =>
  (await postData<UserRecord | null>('/api/store/account/switch-store', { store_id: storeId })) ??
  {};
